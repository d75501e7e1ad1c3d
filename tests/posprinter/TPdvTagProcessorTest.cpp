/*
 * Tests the tag processor, which finds tags written in angle brackets within text and replaces
 * each with what a translator callback returns. The fixture registers plain tags and block tags
 * whose translators echo the tag name, so each expected string shows which tags were recognised
 * and what content a block got. The parameterised cases check both the decoded text and that the
 * nesting level returns to 0. Other tests cover the translate and ignore switches, the streaming
 * callback, a throwing translator, the tag listing, name normalisation and the tag finder.
 */
#include "posprinter/TPdvTagProcessor.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/CaseName.h"

namespace {

// A processor with a small vocabulary whose translators write what they saw, so that the
// output shows which tags were recognised and what each block received.
class TagProcessorTest : public testing::Test {
  protected:
    TagProcessorTest() {
        // With the flag false these are plain tags. There are fewer help texts than tags, so "<s>"
        // lists with empty help, as the RetornarTags test shows.
        processor.AddTags({"<n>", "</n>", "<s>"}, {"Liga Negrito", "Desliga Negrito"}, false);
        // With the flag true these are block tags: each is decoded together with the text up to
        // its closing tag.
        processor.AddTags({"<ce>", "<ignorar_tags>", "<b2>"}, {"Centro"}, true);
        processor.OnTraduzirTag = [](const std::string& tag, std::string& traducao) {
            // Drops the first and last character, so "</n>" becomes "{/n}".
            traducao = "{" + tag.substr(1, tag.size() - 2) + "}";
        };
        processor.OnTraduzirTagBloco = [this](const std::string& tag, const std::string& conteudo,
                                              std::string& traducao) {
            ++blocos;
            // For "<ce>" holding "abc" this gives "[ce:abc]". The counter lets tests check how
            // often blocks were translated.
            traducao = "[" + tag.substr(1, tag.size() - 2) + ":" + conteudo + "]";
        };
    }

    TPdvTagProcessor processor;
    int blocos = 0;
};

struct DecodeCase {
    std::string name;
    std::string input;
    std::string output;
};

class TagDecodeTest : public TagProcessorTest, public testing::WithParamInterface<DecodeCase> {};

TEST_P(TagDecodeTest, Decodes) {
    EXPECT_EQ(processor.DecodificarTagsFormatacao(GetParam().input), GetParam().output);
    // Checked for every case, including unclosed blocks and nested ones, so no decode leaves the
    // processor nested.
    EXPECT_EQ(processor.Nivel(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagDecodeTest,
    testing::Values(
        DecodeCase{"Empty", "", ""}, DecodeCase{"NoTags", "plain text 5 > 4", "plain text 5 > 4"},
        DecodeCase{"SimpleTags", "a<n>b</n>c", "a{n}b{/n}c"},
        DecodeCase{"UpperCaseTagFound", "a<N>b</N>", "a{n}b{/n}"},
        DecodeCase{"UnknownTagLowerCased", "x <TOTAL> y", "x <total> y"},
        DecodeCase{"ComparisonIsAnUnknownTag", "2 < 3 and 5 > 4", "2 < 3 and 5 > 4"},
        DecodeCase{"LoneOpeningBracket", "a < b", "a < b"},
        DecodeCase{"LastOfTwoOpeningBrackets", "<<n>x", "<{n}x"},
        DecodeCase{"Block", "<ce>abc</ce>!", "[ce:abc]!"},
        DecodeCase{"ClosingTagAnyCase", "<CE>abc</Ce>", "[ce:abc]"},
        DecodeCase{"TagsInsideBlockTranslatedFirst", "<ce><n>x</n></ce>", "[ce:{n}x{/n}]"},
        DecodeCase{"UnclosedBlockDisappears", "<ce>abc<n>", "abc{n}"},
        DecodeCase{"FirstClosingTagEndsBlock", "<ce>a<ce>b</ce>c</ce>", "[ce:ab]c</ce>"},
        DecodeCase{"IgnoredBlockKeepsItsText", "<ignorar_tags><n>X</N></ignorar_tags>", "<n>X</N>"},
        DecodeCase{"TwoUnclosedBlocks", "<ce>a<ce>b", "ab"},
        DecodeCase{"ClosingTagFoundAfterOtherTags", "<b2><x>y<n></b2>z", "[b2:<x>y{n}]z"}),
    support::CaseName());

// A block is translated once, not again for its closing tag.
TEST_F(TagProcessorTest, BlockTranslatorCalledOncePerBlock) {
    processor.DecodificarTagsFormatacao("<ce>word</ce>");
    EXPECT_EQ(blocos, 1);
}

// With translation off the text is returned as given. With ignoring on, the tags here are dropped
// except "<s>" inside the block, and the block translator never runs.
TEST_F(TagProcessorTest, TranslationSwitches) {
    processor.SetTraduzirTags(false);
    EXPECT_EQ(processor.DecodificarTagsFormatacao("<n>a<ce>b</ce>"), "<n>a<ce>b</ce>");
    processor.SetTraduzirTags(true);
    processor.SetIgnorarTags(true);
    EXPECT_EQ(processor.DecodificarTagsFormatacao("<n>a</n><ce>b<s></ce>"), "ab<s>");
    EXPECT_EQ(blocos, 0);
}

TEST_F(TagProcessorTest, BlockWithoutHandlerKeepsContentAsWritten) {
    processor.OnTraduzirTagBloco = nullptr;
    // Without a block handler the block keeps its raw content: the "<n>" inside it is not
    // translated.
    EXPECT_EQ(processor.DecodificarTagsFormatacao("<ce><n>x</ce>"), "<n>x");
}

TEST_F(TagProcessorTest, StreamingHandlerGetsOuterPiecesInOrder) {
    std::vector<std::string> pieces;
    processor.OnAdicionarBlocoResposta = [&](const std::string& p) { pieces.push_back(p); };
    EXPECT_EQ(processor.DecodificarTagsFormatacao("a<n>b"), "a{n}b");
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "{n}", "b"}));

    // Pieces of the nested decoding of a block are not passed on; the block's translation is
    // one piece. Empty pieces are skipped.
    pieces.clear();
    processor.DecodificarTagsFormatacao("<ce><n>x</ce><n>");
    EXPECT_EQ(pieces, (std::vector<std::string>{"[ce:{n}x]", "{n}"}));
}

// The throw comes from inside the block's nested decoding, so the level must be restored while
// unwinding.
TEST_F(TagProcessorTest, FailingHandlerRestoresNestingAndPropagates) {
    processor.OnTraduzirTag = [](const std::string& tag, std::string&) {
        if (tag == "<s>") {
            throw std::runtime_error("falhou");
        }
    };
    EXPECT_THROW(processor.DecodificarTagsFormatacao("<ce>a<s></ce>"), std::runtime_error);
    EXPECT_EQ(processor.Nivel(), 0);
    // The next call streams again, which it only does at nesting level 1.
    std::vector<std::string> pieces;
    processor.OnAdicionarBlocoResposta = [&](const std::string& p) { pieces.push_back(p); };
    processor.DecodificarTagsFormatacao("z");
    EXPECT_EQ(pieces, std::vector<std::string>{"z"});
}

TEST_F(TagProcessorTest, RetornarTagsListsInOrderWithHelp) {
    // The stale entry shows that the list is replaced, not appended to.
    std::vector<std::string> lines{"stale"};
    processor.RetornarTags(lines, false);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"<n>", "</n>", "<s>", "<ce>", "<ignorar_tags>", "<b2>"}));
    processor.RetornarTags(lines, true);
    EXPECT_EQ(lines[0], "<n> - Liga Negrito");
    EXPECT_EQ(lines[2], "<s> - ");
    EXPECT_EQ(lines[3], "<ce> - Bloco - Centro");
}

// Names are trimmed, lowercased and wrapped in brackets; Tamanho is the length of "<qrcode>", 8.
// Sequencia counts from 1 in creation order, and AcharTag ignores case and returns the first of
// two tags with the same name.
TEST(TagTest, NamesAreNormalisedAndFirstRegistrationWins) {
    TPdvTags tags;
    TPdvTag& first = tags.New();
    first.SetNome("  QRCode ");
    first.SetAjuda("first");
    TPdvTag& second = tags.New();
    second.SetNome("<qrcode>");
    second.SetAjuda("second");
    EXPECT_EQ(first.Nome(), "<qrcode>");
    EXPECT_EQ(first.Tamanho(), 8);
    EXPECT_EQ(second.Sequencia(), 2);
    ASSERT_NE(tags.AcharTag("<QRCODE>"), nullptr);
    EXPECT_EQ(tags.AcharTag("<QRCODE>")->Ajuda(), "first");
    EXPECT_EQ(tags.AcharTag("<nada>"), nullptr);

    TPdvTag closing;
    // A missing closing bracket is added.
    closing.SetNome("</Ce");
    EXPECT_EQ(closing.Nome(), "</ce>");
}

TEST(TagFinderTest, FindsTagsAndPositions) {
    // Of the two opening brackets the last one starts the tag, at position 3.
    auto found = TPdvTagProcessor::AcharProximaTag("ab<<N>c", 0);
    EXPECT_EQ(found.Tag, "<n>");
    EXPECT_EQ(found.Posicao, 3u);
    EXPECT_FALSE(TPdvTagProcessor::AcharProximaTag("ab<c", 0).Achou());
    // Searching from position 1 skips the bracket at position 0.
    EXPECT_FALSE(TPdvTagProcessor::AcharProximaTag("<n>", 1).Achou());
}

}  // namespace
