// Shared test helpers live in this folder; the library needs at least one source to build.
namespace {
}
