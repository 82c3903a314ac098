// Windows build only: JUCE's JPEG loader includes <jpeglib.h> inside a namespace
// of its own and then names that namespace's `boolean`. When the Windows headers
// came first, libjpeg's configuration leaves `boolean` to them (the same
// unsigned char, declared globally), so the namespace has none: this header
// passes the library's header through and gives the namespace the global type.
#ifndef KESTRUM_WINDOWS_JPEGLIB_WRAPPER_H
#define KESTRUM_WINDOWS_JPEGLIB_WRAPPER_H

#include_next <jpeglib.h>

#ifdef __RPCNDR_H__
typedef ::boolean boolean;
#endif

#endif
