// Compiled with the include path of one module, this includes a header of a
// module that it does not name among the modules it uses: the compiler must
// not find it.
#include KELVORIN_WRONG_INCLUDE
