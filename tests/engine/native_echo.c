/* A game's native module as callnative expects it: a string in, a string out,
   and a Delete export that frees what was returned. */
#include <stdlib.h>
#include <string.h>

static int g_deleted = 0;

const char* Echo(const char* text) {
    size_t n = strlen(text);
    char* out = malloc(n + 6);
    memcpy(out, "echo:", 5);
    memcpy(out + 5, text, n + 1);
    return out;
}

const char* Nothing(const char* text) {
    (void)text;
    return NULL;
}

int DeletedCount(void) { return g_deleted; }

void Delete(const char* p) {
    ++g_deleted;
    free((void*)p);
}
