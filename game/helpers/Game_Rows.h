// Event rows bound by table. A behaviour several objects share (the flying
// enemies' contacts, a weapon's hits) is one body and one constexpr table;
// each row of the table names its object (or its target) and carries the
// body's parameter. GameRows_Add makes one event function per row at compile
// time, a trampoline that opens the frame under the row's name and runs the
// body with the row, and hands it to the link under that name, made from the
// object's name and the event: "txs_Object_" + object + "_" + event.
//
//   constexpr FlyerKind kKinds[] = {{"obj_enemy_1", FlyerContact::Standard}, ...};
//   void FlyerKind_HitShip(GameCtx& c, const FlyerKind& k);
//   GameRows_Add<GameRowsByObject<"Collision_obj_player">, kKinds, FlyerKind_HitShip>(out);
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "helpers/Game_Code.h"
#include "helpers/Game_Function.h"

// A row name made at compile time (also usable at run time).
struct GameRowName {
    static constexpr size_t kCapacity = 96;
    char text[kCapacity] = {};
};

// The parts one after the other. A name longer than the capacity stops the
// compilation where it is made at compile time (and is cut short at run time).
constexpr GameRowName GameRow_Text(std::initializer_list<const char*> parts)
{
    GameRowName name;
    size_t at = 0;
    for (const char* part : parts) {
        for (; *part; ++part) {
            if (at + 1 >= GameRowName::kCapacity) {
                if (std::is_constant_evaluated()) throw "row name too long";
                return name;  // at run time: cut short
            }
            name.text[at++] = *part;
        }
    }
    return name;
}

// "txs_Object_" + object + "_" + event + target.
constexpr GameRowName GameRow_Name(const char* object, const char* event, const char* target = "")
{
    return GameRow_Text({"txs_Object_", object, "_", event, target});
}

constexpr bool GameRow_SameName(const GameRowName& a, const GameRowName& b)
{
    for (size_t i = 0; i < GameRowName::kCapacity; ++i) {
        if (a.text[i] != b.text[i]) return false;
        if (a.text[i] == '\0') return true;
    }
    return true;
}

// How a family names its rows.
// GameRowsByObject<"Step_2">: each row's `object` with one event,
// "txs_Object_<object>_Step_2".
template <GameName Event>
struct GameRowsByObject {
    template <class Row>
    static constexpr GameRowName Name(const Row& row)
    {
        return GameRow_Name(row.object, Event.text);
    }
};
// GameRowsByTarget<"obj_bullet_5">: one object's collision with each row's
// `target`, "txs_Object_obj_bullet_5_Collision_<target>".
template <GameName Object>
struct GameRowsByTarget {
    template <class Row>
    static constexpr GameRowName Name(const Row& row)
    {
        return GameRow_Name(Object.text, "Collision_", row.target);
    }
};

// One table of the rows of several (rows several families share, then each
// family's own).
template <class Row, size_t... N>
constexpr std::array<Row, (N + ...)> GameRows_Join(const Row (&... parts)[N])
{
    std::array<Row, (N + ...)> rows{};
    size_t at = 0;
    ((std::copy(std::begin(parts), std::end(parts), rows.begin() + at), at += N), ...);
    return rows;
}

// Row I of a family: its name and its event function.
template <class Naming, const auto& Rows, auto Body, size_t I>
struct GameRowEvent {
    static constexpr GameRowName name = Naming::Name(Rows[I]);
    static void Run(CInstance* self, CInstance* other)
    {
        GameFrame c(self, other, name.text);
        Body(c, Rows[I]);
    }
};

// No two rows of a family share a name.
template <class Naming, class Table>
constexpr bool GameRows_Distinct(const Table& rows)
{
    const size_t n = std::size(rows);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (GameRow_SameName(Naming::Name(rows[i]), Naming::Name(rows[j]))) return false;
    return true;
}

// Every row without a `Has`; else the rows for which it holds.
template <auto Has, class Row>
constexpr bool GameRows_Has(const Row& row)
{
    if constexpr (std::is_null_pointer_v<decltype(Has)>) return true;
    else return Has(row);
}

template <class Naming, const auto& Rows, auto Body, auto Has, size_t I>
void GameRows_AddRow(std::vector<GameFunction>& out)
{
    using Event = GameRowEvent<Naming, Rows, Body, I>;
    if constexpr (GameRows_Has<Has>(Rows[I])) out.push_back(GameFunction_Of(Event::name.text, &Event::Run));
}

// Appends the event function of every row of `Rows` (of those for which the
// constexpr `Has(row)` holds, when given), in the table's order: the row's
// name by `Naming`, its body Body(c, row).
template <class Naming, const auto& Rows, auto Body, auto Has = nullptr>
void GameRows_Add(std::vector<GameFunction>& out)
{
    static_assert(GameRows_Distinct<Naming>(Rows), "two rows of the table have one name");
    [&]<size_t... I>(std::index_sequence<I...>) {
        (GameRows_AddRow<Naming, Rows, Body, Has, I>(out), ...);
    }(std::make_index_sequence<std::size(Rows)>());
}
