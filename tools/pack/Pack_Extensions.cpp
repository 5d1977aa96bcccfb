/*
 * Writes extension packages as nested records: a package holds files and options, a file holds
 * functions. Each level reserves an offset list, then places a label before every record it
 * writes, so records of varying length can be found by index. The helpers write at the form's
 * current position and rely on Pack_WriteEXTN to open and close the chunk.
 */
#include "Pack_Extensions.h"

namespace {

void PackExtn_Function(PackForm& form, const PackExtensionFunction& f)
{
    form.StringRef(f.name);
    form.U32(f.id);
    form.U32(f.kind);
    form.U32(f.returnType);
    form.StringRef(f.externalName);
    // The count tells a reader where the record ends; a function without arguments writes 0 and no
    // types.
    form.U32(static_cast<uint32_t>(f.argTypes.size()));
    for (uint32_t type : f.argTypes) form.U32(type);
}

void PackExtn_File(PackForm& form, const PackExtensionFile& file)
{
    form.StringRef(file.fileName);
    form.StringRef(file.finalFunction);
    form.StringRef(file.initFunction);
    form.U32(file.kind);
    const std::vector<PackLabel> functions = form.OffsetList(file.functions.size());
    for (size_t i = 0; i < file.functions.size(); ++i) {
        form.PlaceLabel(functions[i]);
        PackExtn_Function(form, file.functions[i]);
    }
}

void PackExtn_Package(PackForm& form, const PackExtension& p)
{
    form.StringRef(p.folder);
    form.StringRef(p.name);
    form.StringRef(p.version);
    form.StringRef(p.className);
    // Both lists vary in length, so the record holds two pointers to them, written before either
    // position is known. The file's function list needs none, as it follows its file's fields
    // directly.
    const PackLabel fileList = form.NewLabel();
    const PackLabel optionList = form.NewLabel();
    form.LabelRef(fileList);
    form.LabelRef(optionList);
    form.PlaceLabel(fileList);
    const std::vector<PackLabel> files = form.OffsetList(p.files.size());
    for (size_t i = 0; i < p.files.size(); ++i) {
        form.PlaceLabel(files[i]);
        PackExtn_File(form, p.files[i]);
    }
    form.PlaceLabel(optionList);
    const std::vector<PackLabel> options = form.OffsetList(p.options.size());
    for (size_t i = 0; i < p.options.size(); ++i) {
        form.PlaceLabel(options[i]);
        form.StringRef(p.options[i].name);
        form.StringRef(p.options[i].value);
        form.U32(p.options[i].kind);
    }
}

}  // namespace

void Pack_WriteEXTN(PackForm& form, const std::vector<PackExtension>& packages)
{
    if (packages.empty()) {
        form.WriteEmptyChunk("EXTN");
        return;
    }
    form.BeginChunk("EXTN");
    const std::vector<PackLabel> records = form.OffsetList(packages.size());
    for (size_t i = 0; i < packages.size(); ++i) {
        form.PlaceLabel(records[i]);
        PackExtn_Package(form, packages[i]);
    }
    form.EndChunk();
}
