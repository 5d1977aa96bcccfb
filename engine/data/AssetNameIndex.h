// A hashed name-to-index map beside an asset table, so that looking a name up
// costs one hash and one exact compare however many assets there are. The
// table calls Invalidate whenever a slot or a name changes; the next lookup
// rebuilds the map from the table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

class AssetNameIndex {
public:
    void Invalidate() { m_valid = false; }

    // each(visit) calls visit(name, index) for every named slot, in the order
    // the table's own search would meet them: the first visit of a name wins.
    template <class Each>
    int32_t Find(const char* name, Each each)
    {
        if (name == nullptr) return -1;
        if (!m_valid) {
            m_map.clear();
            // A name the table holds once for several slots is met once:
            // the first slot wins, and its text is hashed and copied once.
            std::unordered_set<const char*> met;
            each([this, &met](const char* n, int32_t index) {
                if (n != nullptr && met.insert(n).second) m_map.try_emplace(std::string(n), index);
            });
            m_valid = true;
        }
        auto it = m_map.find(std::string_view(name));
        return it == m_map.end() ? -1 : it->second;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, int32_t, Hash, std::equal_to<>> m_map;
    bool m_valid = false;
};
