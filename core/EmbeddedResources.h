#pragma once

/** Finds one of the files carried inside the program by its resource name (the
    file name with "." replaced by "_" and "-" removed). Returns the read-only
    bytes (followed by one zero byte that the size does not count) and sets
    sizeInBytes, or returns nullptr and sets sizeInBytes to 0 for an unknown name. */
const char* getEmbeddedResource (const char* resourceName, int& sizeInBytes);
