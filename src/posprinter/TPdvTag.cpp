/*
 * Normalises tag names and keeps the registered tags, numbered from 1 in creation order, for
 * lookup by name.
 */
#include "posprinter/TPdvTag.h"

#include "core/AsciiText.h"

void TPdvTag::SetNome(std::string_view nome) {
    std::string value = core::LowerAscii(core::TrimControls(nome));
    // For example, "CE" becomes "<ce>", and empty input becomes "<>".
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
    // The name is only lower-cased, not trimmed or bracketed, so "ce" finds nothing.
    const std::string wanted = core::LowerAscii(nome);
    for (const auto& tag : FItems) {
        if (tag->Nome() == wanted) {
            return tag.get();
        }
    }
    return nullptr;
}
