/* hello: the smallest program that writes a line, beside which speed_bench times the start of
   the viewer. */
#include <stdio.h>

int main(void) {
    puts("hello");
    return 0;
}
