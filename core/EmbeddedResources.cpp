/*
 * Looks up embedded bytes by name. A null or empty name, or a build without resource data, yields
 * nullptr and size 0.
 */
#include "EmbeddedResources.h"

#if KESTRUM_HAS_BINARY_DATA
 #include "BinaryData.h"
#endif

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
