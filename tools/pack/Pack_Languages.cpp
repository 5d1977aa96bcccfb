/*
 * Writes translated texts and asset tags as string references. A language's texts carry no keys:
 * they follow the order of the entry names, so position alone ties the two together. Tagged assets
 * sit behind an offset list and repeat their tags by name.
 */
#include "Pack_Languages.h"

void Pack_WriteLANG(PackForm& form, const PackLanguages& l)
{
    if (l.languages.empty() && l.entries.empty()) {
        form.WriteEmptyChunk("LANG");
        return;
    }
    form.BeginChunk("LANG");
    form.U32(0);
    form.U32(static_cast<uint32_t>(l.languages.size()));
    form.U32(static_cast<uint32_t>(l.entries.size()));
    for (const std::string& e : l.entries) form.StringRef(e);
    for (const PackLanguage& language : l.languages) {
        if (language.texts.size() != l.entries.size())
            form.Fail("language " + language.name + ": one text per entry is needed");
        form.StringRef(language.name);
        form.StringRef(language.region);
        // Missing texts become empty strings, so a short list is not read past its end.
        for (size_t i = 0; i < l.entries.size(); ++i)
            form.StringRef(i < language.texts.size() ? language.texts[i] : std::string());
    }
    form.EndChunk();
}

void Pack_WriteTAGS(PackForm& form, const PackTags& t)
{
    if (t.names.empty() && t.assets.empty()) {
        form.WriteEmptyChunk("TAGS");
        return;
    }
    form.BeginChunk("TAGS");
    form.U32(1);
    form.U32(static_cast<uint32_t>(t.names.size()));
    for (const std::string& n : t.names) form.StringRef(n);
    const std::vector<PackLabel> records = form.OffsetList(t.assets.size());
    for (size_t i = 0; i < t.assets.size(); ++i) {
        const PackTaggedAsset& a = t.assets[i];
        form.PlaceLabel(records[i]);
        // The kind goes in the top byte and the index in the low 24 bits: kind 1, index 5 gives
        // 0x01000005.
        form.U32((static_cast<uint32_t>(a.kind) << 24) | (static_cast<uint32_t>(a.index) & 0xFFFFFFu));
        form.U32(static_cast<uint32_t>(a.tags.size()));
        for (const std::string& tag : a.tags) form.StringRef(tag);
    }
    form.EndChunk();
}
