/* A tiny library for the dynamic loading tests. */
#ifndef QX_TESTLIB_NAME
#define QX_TESTLIB_NAME "qx-testlib"
#endif
int QxTestAdd(int a, int b) { return a + b; }
const char* QxTestName(void) { return QX_TESTLIB_NAME; }
