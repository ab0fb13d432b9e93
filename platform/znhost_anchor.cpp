// The shared host library is made of the static layer libraries linked whole; this translation
// unit only gives the target a source of its own.
namespace zn {
int ZnHostLibraryVersion() { return 1; }
}  // namespace zn
