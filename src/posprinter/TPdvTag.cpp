#include "posprinter/TPdvTag.h"

namespace posprinter {

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string_view TrimBytes(std::string_view text) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace posprinter

void TPdvTag::SetNome(std::string_view nome) {
    std::string value = posprinter::LowerAscii(posprinter::TrimBytes(nome));
    if (value.empty() || value.front() != '<') {
        value.insert(value.begin(), '<');
    }
    if (value.back() != '>') {
        value.push_back('>');
    }
    FNome = std::move(value);
}

TPdvTag& TPdvTags::New() {
    FItems.push_back(std::make_unique<TPdvTag>());
    FItems.back()->SetSequencia(static_cast<int>(FItems.size()));
    return *FItems.back();
}

const TPdvTag* TPdvTags::AcharTag(std::string_view nome) const {
    const std::string wanted = posprinter::LowerAscii(nome);
    for (const auto& tag : FItems) {
        if (tag->Nome() == wanted) {
            return tag.get();
        }
    }
    return nullptr;
}
