/* Runs the same Python code in successive runtimes of one process, as a program that embeds
 * CPython may: Py_Initialize, the code, Py_FinalizeEx, round after round.
 *
 *   successive_runtimes ROUNDS CODE [--fill-exit-functions]
 *
 * After each round it prints "round N done"; a round whose code raises ends the program with
 * status 1, after CPython has printed the traceback. --fill-exit-functions takes every free
 * place of Py_AtExit in the first round, before the code runs (CPython empties them when that
 * runtime ends). tests/test_embedding.py compiles and runs it. */
#include <Python.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void nothing(void) {}

int main(int argc, char** argv) {
    int fill = argc == 4 && strcmp(argv[3], "--fill-exit-functions") == 0;
    if (argc != 3 && !fill) {
        fprintf(stderr, "usage: %s ROUNDS CODE [--fill-exit-functions]\n", argv[0]);
        return 2;
    }
    int rounds = atoi(argv[1]);
    for (int round = 1; round <= rounds; ++round) {
        Py_Initialize();
        if (fill && round == 1) {
            while (Py_AtExit(nothing) == 0) {
            }
        }
        int failed = PyRun_SimpleString(argv[2]);
        if (Py_FinalizeEx() < 0) {
            fprintf(stderr, "round %d: Py_FinalizeEx failed\n", round);
            return 1;
        }
        if (failed) {
            fprintf(stderr, "round %d: the code raised\n", round);
            return 1;
        }
        printf("round %d done\n", round);
        fflush(stdout);
    }
    return 0;
}
