// The shared precompiled header is made while this file compiles; it holds nothing itself.
