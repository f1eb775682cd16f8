#include "MediaLibrary.h"

#include "LoadableLibrary.h"

#ifndef AIR_MEDIA_MODULE
#define AIR_MEDIA_MODULE ""
#endif

void* MediaLibrary::resolve(const char* symbol)
{
    static LoadableLibrary library(kLibraryName, AIR_MEDIA_MODULE, "videos and the camera are not offered");
    return library.resolve(symbol);
}
