/*
 * Keeps one description per C++ type and answers lookups on it by name or by type. insert creates
 * an entry holding just its name, and the caller fills in the rest through the returned pointer.
 * Field, operation and isA queries then walk the base chain from the type itself upwards. The
 * detail helpers word the errors for JSON values that do not fit a field.
 */
#include "engine/type_registry.h"

#include <nlohmann/json.hpp>

namespace sky {

const FieldInfo* TypeInfo::field(std::string_view n) const {
    // The nearest type is searched first, so a derived field hides a base field of the same name.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& o : t->operations)
            if (o.name == n) return &o;
    return nullptr;
}

bool TypeInfo::isA(const TypeInfo& other) const {
    // Compares addresses, not names; a type counts as its own kind.
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

TypeRegistry& TypeRegistry::global() {
    static TypeRegistry registry;
    return registry;
}

std::pair<TypeInfo*, bool> TypeRegistry::insert(const std::string& name, std::type_index type) {
    // A type registered again keeps its first entry and name; false tells the caller it was
    // already there.
    if (auto it = byType_.find(type); it != byType_.end()) return {it->second, false};
    types_.push_back(std::make_unique<TypeInfo>());
    // The entry is held by its own unique_ptr, so this address stays good as types_ grows.
    TypeInfo* info = types_.back().get();
    info->name = name;
    byType_.emplace(type, info);
    return {info, true};
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    // If two types share a name, the one registered first is found.
    for (const auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

namespace detail {
bool typeError(FieldContext& ctx, const char* expected, const Json& got) {
    std::string shown = got.dump();
    // Text of 41 bytes becomes 37 plus the dots, so 40 is the longest shown.
    if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
    ctx.error(std::string("expected ") + expected + ", got " + shown);
    return false;
}
bool rangeError(FieldContext& ctx, const char* kind, const Json& got) {
    std::string shown = got.dump();
    if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
    ctx.error(shown + " is out of the range of " + std::string(kind));
    // The constant false lets a caller report and fail in one return statement.
    return false;
}
}  // namespace detail

}  // namespace sky
