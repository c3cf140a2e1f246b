/* One row classified on a device, for its flash and RAM: the row copied in
 * from memory the compiler cannot see through, the answer copied out. Built
 * by bench/device_run.sh with the header as "model.h" (prefix bench), with
 * CALL the entry point (bench_classify, bench_classify_known, bench_predict,
 * bench_predict_known) and ANSWER its type; without CALL it is the baseline
 * that every other build is measured against. */
#include "model.h"

static volatile unsigned char source[sizeof(struct bench_input)];
static volatile unsigned char sink[sizeof(ANSWER)];

int main(void) {
    struct bench_input in;
    unsigned char *row = (unsigned char *)&in;
    const unsigned char *bytes;
    ANSWER answer;
    unsigned i;
    for (i = 0; i < sizeof in; ++i) row[i] = source[i];
#ifdef CALL
    answer = CALL(&in);
#else
    answer = 0;
#endif
    bytes = (const unsigned char *)&answer;
    for (i = 0; i < sizeof answer; ++i) sink[i] = bytes[i];
    return 0;
}
