# The JavaScript engine of the web view: Debian's duktape (package duktape-dev), built here from the
# single-file source the package ships. The package's shared library is built without an execution
# interrupt, so nothing could stop a page script that never ends; building the same source with the
# interrupt switched on lets the web view give every script a budget (WebScriptContext). The engine
# looks in every 1024 instructions instead of its usual 256 Ki, so that a loop whose every turn calls
# a costly builtin is still stopped soon after its time is up. Its clock is the app's, so page
# scripts see the time the run loop sees (a manual clock in tests).
#
# Gives the static library target plumora_duktape; its headers are generated under the build tree
# and reach only the targets that link it.

find_path(DUKTAPE_SOURCE_DIR duktape.c PATHS /usr/share/duktape NO_DEFAULT_PATH REQUIRED)

set(duktape_dir ${CMAKE_BINARY_DIR}/duktape)
file(READ ${DUKTAPE_SOURCE_DIR}/duk_config.h duktape_config)
string(FIND "${duktape_config}" "/* __OVERRIDE_DEFINES__ */" duktape_marker)
if(duktape_marker EQUAL -1)
  message(FATAL_ERROR "duk_config.h of duktape-dev has no override section")
endif()
set(duktape_overrides [=[
/* Plumora: page scripts run on a budget and on the app's clock (WebScriptContext.cpp). */
#if defined(__cplusplus)
extern "C" {
#endif
duk_bool_t plumora_duktape_exec_timeout(void *udata);
duk_double_t plumora_duktape_now(void);
#if defined(__cplusplus)
}
#endif
#define DUK_USE_INTERRUPT_COUNTER
#define PLUMORA_DUKTAPE_INTERRUPT_INTERVAL 1024L
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) plumora_duktape_exec_timeout((udata))
#define DUK_USE_DATE_GET_NOW(ctx) plumora_duktape_now()
]=])
string(REPLACE "/* __OVERRIDE_DEFINES__ */" "${duktape_overrides}" duktape_config "${duktape_config}")
# Written only when it changes, so a new configure run rebuilds nothing.
file(WRITE ${duktape_dir}/duk_config.h.new "${duktape_config}")
configure_file(${duktape_dir}/duk_config.h.new ${duktape_dir}/duk_config.h COPYONLY)
# Beside the generated configuration, so that their quoted includes find it and not the system one.
configure_file(${DUKTAPE_SOURCE_DIR}/duktape.h ${duktape_dir}/duktape.h COPYONLY)
file(READ ${DUKTAPE_SOURCE_DIR}/duktape.c duktape_source)
set(duktape_interval "#define DUK_HTHREAD_INTCTR_DEFAULT (256L * 1024L)")
string(FIND "${duktape_source}" "${duktape_interval}" duktape_marker)
if(duktape_marker EQUAL -1)
  message(FATAL_ERROR "duktape.c of duktape-dev does not define its interrupt interval as expected")
endif()
string(REPLACE "${duktape_interval}" "#define DUK_HTHREAD_INTCTR_DEFAULT PLUMORA_DUKTAPE_INTERRUPT_INTERVAL"
       duktape_source "${duktape_source}")
file(WRITE ${duktape_dir}/duktape.c.new "${duktape_source}")
configure_file(${duktape_dir}/duktape.c.new ${duktape_dir}/duktape.c COPYONLY)

add_library(plumora_duktape STATIC ${duktape_dir}/duktape.c)
target_include_directories(plumora_duktape PUBLIC ${duktape_dir})
target_compile_options(plumora_duktape PRIVATE -w)   # the engine's own code, not ours
# The engine adds zero to null pointers as a matter of course, which clang's UndefinedBehaviorSanitizer
# (unlike GCC's) stops at, on every heap it creates.
if(CMAKE_C_COMPILER_ID MATCHES "Clang")
  target_compile_options(plumora_duktape PRIVATE -fno-sanitize=pointer-overflow)
endif()
target_link_libraries(plumora_duktape PRIVATE m)
