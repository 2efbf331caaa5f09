#pragma once
// Classes by name, for configuration that names the class to create. Works over the class
// registry (Type.h): only classes that declared their full name can be found.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/utility/Type.h"

namespace Lumenor::Utility {

class ReflectionUtility {
public:
    // Removes ", Version=...", ", Culture=..." and ", PublicKeyToken=..." parts.
    static std::string StripAssemblyFullyQualifiedTypeName(std::string_view typeName);
    // The class with this full name (a trailing ", Module" part is ignored), also under names
    // it had before a rename; null when there is none. A generic class name ("...]]") is not
    // supported without a module name and is reported through Exceptions::Throw.
    static const Type* GetTypeIncludingFormerNames(std::string_view typeName);

    // A new instance seen as T, through the parameterless constructor; null when the class is
    // unknown, cannot be created or is not a T.
    template <class T>
    static std::shared_ptr<T> CreateInstance(std::string_view typeFullName) {
        const Type* type = GetTypeIncludingFormerNames(typeFullName);
        return type ? type->CreateInstance<T>() : nullptr;
    }
    template <class T>
    static std::shared_ptr<T> CreateInstance(const Type& type) {
        return type.CreateInstance<T>();
    }

    // The registered classes deriving from or implementing `baseType`, in name order.
    // `customAssembly` limits the search to one module; `excludingDerivingFrom` leaves out the
    // classes that derive from that class.
    static std::vector<const Type*> GetInheritingTypes(const Type& baseType, bool includeAbstract = false,
                                                       bool includeInterfaces = false,
                                                       std::string_view customAssembly = {},
                                                       const Type* excludingDerivingFrom = nullptr,
                                                       bool includeBaseType = false);
};

}  // namespace Lumenor::Utility
