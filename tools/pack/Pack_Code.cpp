// Layouts of "CODE", "FUNC" and "VARI" as the loader reads them.
#include "Pack_Code.h"

static bool NewLayout(uint8_t bytecodeVersion) { return bytecodeVersion >= 15; }

// Row order is kept because entry i runs row i. Apart from the name each entry keeps its defaults,
// so none shares bytecode.
std::vector<PackCodeEntry> Pack_CodeEntriesFromLink(const std::vector<PackLinkRow>& link)
{
    std::vector<PackCodeEntry> entries;
    entries.reserve(link.size());
    for (const PackLinkRow& row : link) {
        PackCodeEntry e;
        e.name = row.functionName;
        entries.push_back(std::move(e));
    }
    return entries;
}

// The key comes from the index alone, "CODE:7" for entry 7, so the three chunk writers reach the
// same label without passing it around, as long as they work on the same form.
PackLabel Pack_BytecodeLabel(PackForm& form, uint32_t entry)
{
    return form.NamedLabel("CODE:" + std::to_string(entry));
}

void Pack_WriteCODE(PackForm& form, const std::vector<PackCodeEntry>& entries, uint8_t bytecodeVersion)
{
    form.BeginChunk("CODE");
    const std::vector<PackLabel> records = form.OffsetList(entries.size());

    if (!NewLayout(bytecodeVersion)) {
        // {name, length, bytecode} with the bytecode inline.
        for (size_t i = 0; i < entries.size(); ++i) {
            const PackCodeEntry& e = entries[i];
            if (e.sharedWith) form.Fail("code entry " + e.name + ": shared bytecode needs the new layout");
            form.Align(4);
            form.PlaceLabel(records[i]);
            form.StringRef(e.name);
            form.U32(static_cast<uint32_t>(e.bytecode.size()));
            // Placed after the length, so that addresses into the bytecode count from its first
            // byte and not from the record.
            form.PlaceLabel(Pack_BytecodeLabel(form, static_cast<uint32_t>(i)));
            form.Bytes(e.bytecode.data(), e.bytecode.size());
        }
        form.Align(4);
        form.EndChunk();
        return;
    }

    // New layout: the bytecode blocks first, then the 20-byte entry records,
    // each pointing back at its block relative to its own offset field.
    for (size_t i = 0; i < entries.size(); ++i) {
        // A sharing entry gets neither a block nor a placed label; its record below refers to the
        // owner's.
        if (entries[i].sharedWith) continue;
        form.Align(4);
        form.PlaceLabel(Pack_BytecodeLabel(form, static_cast<uint32_t>(i)));
        form.Bytes(entries[i].bytecode.data(), entries[i].bytecode.size());
    }
    form.Align(4);
    for (size_t i = 0; i < entries.size(); ++i) {
        const PackCodeEntry& e = entries[i];
        uint32_t owner = static_cast<uint32_t>(i);
        if (e.sharedWith) {
            owner = *e.sharedWith;
            // The owner must come earlier and have its own block: entry 3 may share with entry 1
            // if 1 shares with none, but not with 3 or 4. Testing the order first also keeps the
            // index into entries in range.
            if (owner >= i || entries[owner].sharedWith) {
                form.Fail("code entry " + e.name + " shares bytecode with an entry that does not own any before it");
                // Writing goes on after the failure, so owner must be a valid index again for the
                // lines below.
                owner = static_cast<uint32_t>(i);
            }
        }
        form.PlaceLabel(records[i]);
        form.StringRef(e.name);
        // A sharing entry records the owner's full length, not the part from its start offset on.
        form.U32(static_cast<uint32_t>(entries[owner].bytecode.size()));
        form.U16(e.locals);
        // Arguments take the low 13 bits and flags the top 3: 2 arguments with flags 1 give
        // 0x2002. Higher bits are masked off so that neither value spills into the other.
        form.U16(static_cast<uint16_t>((e.arguments & 0x1FFF) | ((e.flags & 7) << 13)));
        form.RelativeLabelRef(Pack_BytecodeLabel(form, owner));
        form.U32(e.sharedWith ? e.startOffset : 0);
    }
    form.EndChunk();
}

// An address is the entry's bytecode label plus a byte offset, such as "CODE:3" plus 16. The entry
// must own its bytecode, since a sharing one has no label placed.
static void WriteAddress(PackForm& form, const std::optional<PackCodeAddress>& address)
{
    if (address)
        form.LabelRef(Pack_BytecodeLabel(form, address->entry), address->offset);
    else
        form.U32(0);
}

void Pack_WriteFUNC(PackForm& form, const std::vector<PackFunctionRef>& functions,
                    const std::vector<PackCodeLocals>& locals, uint8_t bytecodeVersion)
{
    form.BeginChunk("FUNC");
    const bool newLayout = NewLayout(bytecodeVersion);
    // Only the new layout states the number of functions; the old one holds the bare records.
    if (newLayout) form.U32(static_cast<uint32_t>(functions.size()));
    for (const PackFunctionRef& f : functions) {
        form.StringRef(f.name);
        form.I32(f.occurrences);
        WriteAddress(form, f.firstOccurrence);
    }
    if (newLayout) {
        // The code-locals table: per code entry {count n, code name, n x {index, name}}.
        form.U32(static_cast<uint32_t>(locals.size()));
        for (const PackCodeLocals& l : locals) {
            form.U32(static_cast<uint32_t>(l.localNames.size()));
            form.StringRef(l.codeName);
            for (size_t i = 0; i < l.localNames.size(); ++i) {
                form.U32(static_cast<uint32_t>(i));
                form.StringRef(l.localNames[i]);
            }
        }
    } else if (!locals.empty()) {
        // The old layout has no table for local names, so they are reported as a failure rather
        // than dropped.
        form.Fail("code locals need the new function-chunk layout");
    }
    form.EndChunk();
}

// The new layout opens with three counts and gives each variable a scope kind and an id. The old
// one has only name, occurrences and address, so the other values are left out without a failure.
void Pack_WriteVARI(PackForm& form, const PackVariables& v, uint8_t bytecodeVersion)
{
    form.BeginChunk("VARI");
    if (NewLayout(bytecodeVersion)) {
        form.U32(v.globalCount);
        form.U32(v.instanceCount);
        form.U32(v.maxLocals);
        for (const PackVariableRef& r : v.variables) {
            form.StringRef(r.name);
            form.I32(r.scopeKind);
            form.I32(r.id);
            form.I32(r.occurrences);
            WriteAddress(form, r.firstOccurrence);
        }
    } else {
        for (const PackVariableRef& r : v.variables) {
            form.StringRef(r.name);
            form.I32(r.occurrences);
            WriteAddress(form, r.firstOccurrence);
        }
    }
    form.EndChunk();
}
