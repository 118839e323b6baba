#pragma once
// Describes each component type once: its fields (set by scene files) and its callable
// operations (scheduled calls, button bindings, cut-scene end events). Only the JSON
// library's forward declarations are seen here.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/handle.h"

namespace sky {

class Component;
class GameObject;
using Json = nlohmann::json;

// What a field decoder may ask of the scene being loaded.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // The object at `path` in the scene being loaded; reports and returns nullptr when
    // the path names nothing or more than one object.
    virtual GameObject* resolve(const std::string& path) = 0;
    virtual void error(const std::string& message) = 0;
    // A content file named by a field (height maps), relative to the content folder.
    virtual std::string contentPath(const std::string& relative) const = 0;
};

// How a field of type T is read from a scene: decode(const Json&, T& out, FieldContext&) ->
// bool, and a name for messages. The codecs of the plain types, vectors and references are
// in engine/field_codecs.h, which the registration code includes; a type of a layer's own
// declares its codec beside the type and defines it in a source file.
template <class T, class Enable = void>
struct FieldCodec;

struct FieldInfo {
    std::string name;
    std::string valueType;  // for messages
    std::function<bool(Component&, const Json&, FieldContext&)> apply;
};

using OpArg = std::variant<std::monostate, int, float, bool, std::string>;

struct OperationInfo {
    std::string name;
    int argIndex = 0;  // which OpArg alternative the operation takes (0: none)
    std::function<void(Component&, const OpArg&)> call;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    // Frame hooks (a bit per Hook) that this type was seen not to override.
    mutable uint8_t lacksHooks = 0;

    const FieldInfo* field(std::string_view n) const;
    const OperationInfo* operation(std::string_view n) const;
    bool isA(const TypeInfo& other) const;
};

class TypeRegistry;

template <class C>
class TypeBuilder {
public:
    TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class T>
    TypeBuilder& field(const char* name, T C::*member) {
        info_.fields.push_back({name, FieldCodec<T>::name(),
                                [member](Component& c, const Json& j, FieldContext& ctx) {
                                    return FieldCodec<T>::decode(j, static_cast<C&>(c).*member,
                                                                 ctx);
                                }});
        return *this;
    }
    // A field whose value goes through a setter (a property, or data that needs loading).
    template <class T>
    TypeBuilder& property(const char* name, std::function<void(C&, const T&)> set) {
        info_.fields.push_back({name, FieldCodec<T>::name(),
                                [set](Component& c, const Json& j, FieldContext& ctx) {
                                    T value{};
                                    if (!FieldCodec<T>::decode(j, value, ctx)) return false;
                                    set(static_cast<C&>(c), value);
                                    return true;
                                }});
        return *this;
    }
    // A field with its own decoding (files to load, several representations).
    TypeBuilder& custom(const char* name, const char* valueType,
                        std::function<bool(C&, const Json&, FieldContext&)> decode) {
        info_.fields.push_back({name, valueType,
                                [decode](Component& c, const Json& j, FieldContext& ctx) {
                                    return decode(static_cast<C&>(c), j, ctx);
                                }});
        return *this;
    }
    TypeBuilder& op(const char* name, void (C::*fn)()) {
        info_.operations.push_back(
            {name, 0, [fn](Component& c, const OpArg&) { (static_cast<C&>(c).*fn)(); }});
        return *this;
    }
    template <class A>
    TypeBuilder& op(const char* name, void (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        constexpr int index = std::is_same_v<Arg, int>     ? 1
                              : std::is_same_v<Arg, float> ? 2
                              : std::is_same_v<Arg, bool>  ? 3
                                                           : 4;
        info_.operations.push_back({name, index, [fn](Component& c, const OpArg& a) {
                                        const Arg* v = std::get_if<Arg>(&a);
                                        (static_cast<C&>(c).*fn)(v ? *v : Arg{});
                                    }});
        return *this;
    }

private:
    TypeInfo& info_;
};

class TypeRegistry {
public:
    static TypeRegistry& global();

    // Registers C under `name`, once; a second call returns a builder for a scratch entry
    // so that registration functions may run more than once.
    template <class C>
    TypeBuilder<C> add(const std::string& name, const TypeInfo* base = nullptr) {
        auto [info, fresh] = insert(name, std::type_index(typeid(C)));
        if (fresh) {
            info->base = base;
            if constexpr (!std::is_abstract_v<C>) info->create = [] { return std::make_unique<C>(); };
            return TypeBuilder<C>(*info);
        }
        scratch_ = TypeInfo{};
        return TypeBuilder<C>(scratch_);
    }
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    template <class C>
    const TypeInfo* of() const {
        return find(std::type_index(typeid(C)));
    }
    std::vector<const TypeInfo*> all() const;

private:
    std::pair<TypeInfo*, bool> insert(const std::string& name, std::type_index type);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    TypeInfo scratch_;
};

namespace detail {
bool typeError(FieldContext& ctx, const char* expected, const Json& got);
bool rangeError(FieldContext& ctx, const char* kind, const Json& got);
}

}  // namespace sky
