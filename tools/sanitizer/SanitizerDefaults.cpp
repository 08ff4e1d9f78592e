// Linked into every program of a VELMORA_SANITIZE build (see the top CMakeLists.txt), so the
// tests and the game run with the same sanitizer settings however they are started.
extern "C" {

// Leaks are errors; undefined behaviour already stops the program (-fno-sanitize-recover).
// Not tracking dynamic TLS through __tls_get_addr: with this glibc the tracked blocks of the GL
// driver's threads can be stale by exit, and the leak checker's tracer crashed reading one
// ("DTLS ... at 0x000000000ccc", signal 11) after a test had passed.
const char* __asan_default_options() {
  return "detect_leaks=1:strict_init_order=1:intercept_tls_get_addr=0";
}
const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

// libdbus (reached through SDL in a window, for the screen saver and input methods) keeps a
// block from its first connection until exit on purpose; only that library is excused.
const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// The GL driver is unloaded when the window closes, before the leak check at exit: the blocks
// its globals still point to then look leaked, from "<unknown module>". Keeping libraries
// loaded until the process ends keeps them reachable, so only real leaks are reported.
int dlclose(void*) { return 0; }
}
