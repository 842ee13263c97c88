/* Embedding velk in a C program: a host function with a user pointer,
 * output and diagnostics through callbacks, a value set and one read back,
 * a call of the script's function, a limit, and the refusals a host gets as
 * status codes. */
#include <stdio.h>
#include <string.h>

#include <velk/velk_c.h>

/* Collects what a callback is given. */
struct buffer {
    char text[512];
    /* Bytes stored so far, without the closing zero; stays at or below 511. */
    size_t used;
};

static void collect(void* user, const char* text, size_t length) {
    struct buffer* into = user;
    /* One byte is held back for the closing zero, so the subtraction cannot wrap. Text beyond the
       room left is cut: with 500 bytes used, a 20-byte text keeps its first 11. */
    size_t room = sizeof into->text - 1 - into->used;
    if (length > room) length = room;
    memcpy(into->text + into->used, text, length);
    into->used += length;
    into->text[into->used] = '\0';
}

/* total(n...): adds its integer arguments to the host's running total. */
static velk_value* total(void* user, velk_interpreter* interpreter, const velk_value* const* arguments,
                         size_t count) {
    long* sum = user;
    (void)interpreter;
    for (size_t i = 0; i < count; ++i) {
        int32_t number;
        /* Arguments before the refused one stay in the sum, since each is added as soon as it is
           read. */
        if (velk_value_integer(arguments[i], &number) != VELK_OK) return velk_value_new_error("total wants integers");
        *sum += number;
    }
    velk_value* result = NULL;
    velk_value_new_integer(*sum, &result);
    return result;
}

/* Borrows the value; the caller still frees it. */
static void show(const char* what, const velk_value* value) {
    char* text = NULL;
    if (velk_value_text(value, &text, NULL) == VELK_OK) printf("%s: %s\n", what, text);
    velk_text_free(text);
}

int main(void) {
    /* The interpreter is given the addresses of both buffers and of sum, so they must outlive it. */
    struct buffer output = {{0}, 0}, diagnostics = {{0}, 0};
    long sum = 0;
    velk_interpreter* vm = velk_new();
    if (!vm) return 1;
    velk_set_output(vm, collect, &output);
    velk_set_diagnostics(vm, collect, &diagnostics);
    velk_define(vm, "total", total, &sum);

    velk_value* base = NULL;
    velk_value_new_integer(100, &base);
    velk_set(vm, "base", base);
    velk_value_free(base);

    /* The first call brings sum to 6; the second is refused at its first argument and leaves it
       there. */
    const char* script = "puts(\"total \", total(1, 2, 3)) total(\"x\") scale = [n]{ mathmul(n, base) } 7";
    velk_result result;
    velk_run(vm, script, strlen(script), "script", &result);
    printf("printed: %s", output.text);
    printf("diagnostics: %zu, %s", result.diagnostics, diagnostics.text);
    show("value", result.value);
    /* The same result struct is filled again by the next call, so its value is released first. */
    velk_value_free(result.value);

    velk_value* scale = NULL;
    velk_get(vm, "scale", &scale);
    velk_value* argument = NULL;
    velk_value_new_integer(5, &argument);
    const velk_value* arguments[] = {argument};
    velk_call(vm, scale, arguments, 1, &result);
    show("scale(5)", result.value);
    velk_value_free(result.value);
    velk_value_free(argument);
    velk_value_free(scale);
    printf("host total: %ld\n", sum);

    velk_set_time_limit(vm, 0.05);
    /* Each level calls the next one twice, so spin(40) would need 2^41 - 1 calls while nesting
       only 41 deep: time runs out, not depth. */
    const char* endless = "spin = [n]{ if(n, { spin(mathsub(n, 1)) spin(mathsub(n, 1)) }) } spin(40)";
    velk_run(vm, endless, strlen(endless), "endless", &result);
    printf("stopped by the time limit: %s\n", result.stopped == VELK_STOP_TIME_LIMIT ? "yes" : "no");
    velk_value_free(result.value);

    velk_value* wide = NULL;
    /* Above 2147483647, the most an int32_t holds. */
    printf("3000000000 as a value: status %d\n", (int)velk_value_new_integer(3000000000LL, &wide));
    /* Names in a script are made of letters alone, so the underscore could never be read back as
       part of one. */
    const velk_status refused = velk_define(vm, "my_func", total, &sum);
    printf("define my_func: status %d, %s\n", (int)refused, velk_last_error(vm));
    velk_value* missing = NULL;
    printf("get missing: status %d\n", (int)velk_get(vm, "missing", &missing));
    velk_free(vm);
    return 0;
}
