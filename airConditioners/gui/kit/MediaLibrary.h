#pragma once

// Qt Multimedia is used only by the mode videos and the camera picker; it lives, with the code
// that uses it, in a library of its own (libnorvo-air-media.so) that is loaded when first used:
// Qt Multimedia, the sound server's client and the codecs behind it would otherwise be loaded
// and bound at every start, before the first screen.
class MediaLibrary {
public:
    static constexpr const char* kLibraryName = "libnorvo-air-media.so";

    // The entry point of that name, loading the library on first use; nullptr when the library
    // cannot be loaded (a broken install) or lacks it.
    static void* resolve(const char* symbol);
};
