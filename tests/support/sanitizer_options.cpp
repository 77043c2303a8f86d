// Linked into every program of a sanitizer build (ZX_SANITIZE=ON): a finding
// of AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer ends the
// program with SIGABRT, so that no test can take it for the program's own
// failure status 1 (the sanitizers' default exit code).
extern "C" {

const char* __asan_default_options() {
  return "abort_on_error=1:detect_leaks=1:strict_string_checks=1:"
         "detect_stack_use_after_return=1:check_initialization_order=1";
}

const char* __ubsan_default_options() {
  return "abort_on_error=1:halt_on_error=1:print_stacktrace=1";
}

}  // extern "C"
