// Linked into every program of a VELMORA_SANITIZE build (see the top CMakeLists.txt), so the
// tests and the game run with the same sanitizer settings however they are started.
extern "C" {

// Leaks are errors; undefined behaviour already stops the program (-fno-sanitize-recover).
const char* __asan_default_options() { return "detect_leaks=1:strict_init_order=1"; }
const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

// libdbus (reached through SDL in a window, for the screen saver and input methods) keeps a
// block from its first connection until exit on purpose; only that library is excused.
const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// The GL driver is unloaded when the window closes, before the leak check at exit: the blocks
// its globals still point to then look leaked, from "<unknown module>". Keeping libraries
// loaded until the process ends keeps them reachable, so only real leaks are reported.
int dlclose(void*) { return 0; }
}
