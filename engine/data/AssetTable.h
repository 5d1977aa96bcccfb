// A table of named assets read from a chunk of record offsets: the slots
// (null for an empty one) with a parallel table of names. Rooms, backgrounds
// and fonts keep their assets in one each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/AssetNameIndex.h"
#include "data/Wad.h"

template <class T>
class AssetTable {
public:
    // Deletes every asset and name and empties the table.
    void Clear()
    {
        for (T* item : m_items) delete item;
        m_items.clear();
        m_names.clear();
        m_index.Invalidate();
    }

    // The chunk: u32 count, then count record offsets (0 = empty slot); each
    // record starts with the reference of its name. read(asset, offset)
    // fills a new asset from its record. A record that cannot be read leaves
    // its slot empty and the load reports false; the others still load.
    template <class Read>
    bool LoadChunk(const WadChunk& chunk, const char* kind, const char* kinds, Read read)
    {
        Clear();
        if (chunk.length == 0) return true;
        const WadSpan body = Wad_BodySpan(chunk);
        uint32_t count = 0;
        if (!Wad_ReadCount(chunk, body, 0, 4, count, kinds)) return false;
        m_items.assign(count, nullptr);
        m_names.assign(count, nullptr);
        bool ok = true;
        // A writer gives each asset a record of its own. Slots naming one
        // record (a damaged file) would each read it whole: a file of a few
        // MB could ask for its square in time and memory.
        std::unordered_map<uint32_t, uint32_t> slotOfRecord;
        // Records naming one text share its copy: copied for each, a damaged
        // file of many small records naming one long text would ask for its
        // square in memory.
        std::unordered_map<uint32_t, std::shared_ptr<const std::string>> nameOfText;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t offset = 0;
            body.Read(4 + uint64_t(i) * 4, offset);
            if (offset == 0) continue;
            if (const auto [seen, added] = slotOfRecord.emplace(offset, i); !added) {
                ok = Wad_ChunkError(chunk, "%s %u names the record of %s %u", kind, i, kind, seen->second);
                continue;
            }
            uint32_t nameRef = 0;
            const char* name = nullptr;
            if (!Wad_FileSpan().Read(offset, nameRef)) {
                ok = Wad_ChunkError(chunk, "%s %u: its record at offset %u lies outside the file", kind, i, offset);
                continue;
            }
            if (!Wad_String(nameRef, name) || name == nullptr) {
                ok = Wad_ChunkError(chunk, "%s %u has no readable name", kind, i);
                continue;
            }
            T* item = new T();
            if (!read(*item, offset)) {
                delete item;
                ok = Wad_ChunkError(chunk, "%s %u (%s) could not be read", kind, i, name);
                continue;
            }
            m_items[i] = item;
            std::shared_ptr<const std::string>& shared = nameOfText[nameRef];
            if (!shared) shared = std::make_shared<const std::string>(name);
            m_names[i] = shared;
            m_index.Invalidate();
        }
        return ok;
    }

    T* Get(int32_t index) const
    {
        if (index < 0 || index >= Count()) return nullptr;
        return m_items[index];
    }
    bool Exists(int32_t index) const { return Get(index) != nullptr; }
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }

    // "<undefined>" for an empty slot or an index outside the table.
    const char* GetName(int32_t index) const
    {
        if (!Exists(index) || m_names[index] == nullptr) return "<undefined>";
        return m_names[index]->c_str();
    }

    // First non-empty slot with exactly that name, else -1.
    int32_t Find(const char* name)
    {
        return m_index.Find(name, [this](auto visit) {
            for (size_t i = 0; i < m_items.size(); ++i)
                if (m_items[i] && m_names[i]) visit(m_names[i]->c_str(), static_cast<int32_t>(i));
        });
    }

    // Appends an asset; its index.
    int32_t Add(T* item, const char* name)
    {
        m_items.push_back(item);
        m_names.push_back(std::make_shared<const std::string>(name ? name : ""));
        m_index.Invalidate();
        return Count() - 1;
    }

    // Puts item in the slot in place of what was there; the slot keeps its
    // name, or takes `name` when it had none.
    void Replace(int32_t index, T* item, const char* name) { delete Exchange(index, item, name); }

    // As Replace, but hands back what the slot held (null for none) for the
    // caller to delete; an index outside the table takes nothing and gives
    // item back.
    T* Exchange(int32_t index, T* item, const char* name)
    {
        if (index < 0 || index >= Count()) return item;
        T* old = m_items[index];
        m_items[index] = item;
        if (m_names[index] == nullptr) m_names[index] = std::make_shared<const std::string>(name ? name : "");
        m_index.Invalidate();
        return old;
    }

    // Deletes one asset and leaves its slot empty; false when there is none.
    bool Delete(int32_t index)
    {
        if (!Exists(index)) return false;
        delete m_items[index];
        m_items[index] = nullptr;
        m_names[index].reset();
        m_index.Invalidate();
        return true;
    }

    const std::vector<T*>& Items() const { return m_items; }

private:
    std::vector<T*> m_items;
    std::vector<std::shared_ptr<const std::string>> m_names;  // slots loaded with one text share it
    AssetNameIndex m_index;
};
