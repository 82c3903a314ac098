#include "EmbeddedResources.h"

#if KESTRUM_HAS_BINARY_DATA
 #include "BinaryData.h"
#endif

#include <type_traits>

// The generated lookup hashes the name as h = h * 31 + b over its bytes taken as
// plain chars, with no text comparison; the names' hashes (and the lookup of a
// name with a byte above 0x7F) are defined for signed bytes.
static_assert (std::is_signed_v<char>, "the resource-name hash takes name bytes as signed values");

const char* getEmbeddedResource (const char* resourceName, int& sizeInBytes)
{
    sizeInBytes = 0;

    if (resourceName == nullptr || *resourceName == 0)
        return nullptr;

   #if KESTRUM_HAS_BINARY_DATA
    return BinaryData::getNamedResource (resourceName, sizeInBytes);
   #else
    return nullptr;
   #endif
}
