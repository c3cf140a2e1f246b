/* Times a classifier header against its yardstick on a PC: ROWS random rows
 * (1,000,000 by default) with every value known, each drawn by walking the
 * tree from the root down a branch picked at random at every test to a leaf,
 * with values that take those branches (and random values for the attributes
 * off the path). Before timing, every row's answer from PREFIX_classify (or
 * _predict), from PREFIX_classify_known where the header has it, and from
 * the yardstick must be the leaf's: any difference fails the run. Then the
 * three take turns over all rows RUNS times (5 by default), and the medians
 * are printed in nanoseconds a row:
 *
 *   header NS known NS|- yardstick NS
 *
 * Built by bench/device_run.sh with the header as "model.h" (prefix bench)
 * and bench/write_yardstick's output as "yardstick.h":
 *
 *   device_speed [ROWS [RUNS]]
 */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "model.h"
#include "yardstick.h"

typedef struct bench_input row_t;

static unsigned long long random_state = 0x9e3779b97f4a7c15ULL;

/* xorshift64*: plenty for drawing rows, and the same rows every run. */
static unsigned long long next_random(void) {
    random_state ^= random_state >> 12;
    random_state ^= random_state << 25;
    random_state ^= random_state >> 27;
    return random_state * 2685821657736338717ULL;
}

/* In [0, 1). */
static double uniform(void) {
    return (double)(next_random() >> 11) * (1.0 / 9007199254740992.0);
}

static int code_in(int node, int code) {
    int i;
    for (i = 0; i < yard_value_count[node]; ++i) {
        if (yard_value_pool[yard_first_value[node] + i] == code) return 1;
    }
    return 0;
}

/* Whether the test that leads to node c holds for value v (a number, or a
 * code), with the tree's split tolerance (`tolerant`) or by plain compares. */
static int holds(int c, double v, int tolerant) {
    const double t = yard_number[c];
    const int at_most = v <= t || (tolerant && v - t < YARD_TOLERANCE);
    switch (yard_test[c]) {
    case 1: return code_in(c, (int)v);
    case 2: return v != 0 && !code_in(c, (int)v);
    case 3: return at_most;
    case 4: return !at_most;
    case 5: return v < t;
    case 6: return v >= t;
    default: return 0;
    }
}

/* The leaf a row reaches: at each test the first branch that holds. -1 when
 * none does. */
static int reach(const row_t *in, int tolerant) {
    int n = 0;
    while (yard_first_child[n] >= 0) {
        int c;
        for (c = yard_first_child[n]; c >= 0; c = yard_next[c]) {
            if (yard_test[c] != 7 && holds(c, yard_get(in, yard_attribute[c]), tolerant)) break;
        }
        if (c < 0) return -1;
        n = c;
    }
    return n;
}

/* While a row is drawn: per numeric attribute the open interval its number
 * must lie in, per nominal one the code it must have (0: any); and the
 * nodes on the path. */
static double low[yard_attributes > 0 ? yard_attributes : 1];
static double high[yard_attributes > 0 ? yard_attributes : 1];
static int fixed[yard_attributes > 0 ? yard_attributes : 1];
static int path[yard_nodes + 1];
static int path_length;

/* Whether a code of attribute a satisfies every test of a on the path. */
static int code_allowed(int a, int code) {
    int i;
    for (i = 0; i < path_length; ++i) {
        const int c = path[i];
        if (yard_attribute[c] == a && !holds(c, (double)code, 1)) return 0;
    }
    return 1;
}

/* Whether a row can take the branch to node c, given the path so far. */
static int can_take(int c) {
    const int a = yard_attribute[c];
    const double t = yard_number[c];
    switch (yard_test[c]) {
    case 1:
    case 2:
        return fixed[a] == 0 || holds(c, (double)fixed[a], 1);
    case 3:
    case 5:
        return low[a] < (t < high[a] ? t : high[a]);
    case 4:
    case 6:
        return (t > low[a] ? t : low[a]) < high[a];
    default:
        return 0;
    }
}

static void take(int c) {
    const int a = yard_attribute[c];
    const double t = yard_number[c];
    path[path_length++] = c;
    switch (yard_test[c]) {
    case 1:
        if (fixed[a] == 0) fixed[a] = yard_value_pool[yard_first_value[c] + (int)(next_random() % (unsigned)yard_value_count[c])];
        break;
    case 3:
    case 5:
        if (t < high[a]) high[a] = t;
        break;
    case 4:
    case 6:
        if (t > low[a]) low[a] = t;
        break;
    default:
        break;
    }
}

/* Draws a row into *in; returns its leaf, or -1 at a dead end. */
static int draw_row(row_t *in) {
    int a;
    int n = 0;
    path_length = 0;
    for (a = 0; a < yard_attributes; ++a) {
        low[a] = yard_low[a];
        high[a] = yard_high[a];
        fixed[a] = 0;
    }
    while (yard_first_child[n] >= 0) {
        unsigned count = 0;
        int pick = -1;
        int c;
        /* One of the branches the row can take, each as likely. */
        for (c = yard_first_child[n]; c >= 0; c = yard_next[c]) {
            if (yard_test[c] != 7 && can_take(c) && next_random() % ++count == 0) pick = c;
        }
        if (pick < 0) return -1;
        take(pick);
        n = pick;
    }
    for (a = 0; a < yard_attributes; ++a) {
        if (yard_numeric[a]) {
            /* Well inside the interval, away from the split tolerance. */
            yard_put(in, a, low[a] + (high[a] - low[a]) * (0.1 + 0.8 * uniform()));
        } else {
            int code = fixed[a];
            int tries;
            for (tries = 0; code == 0 && tries < 1000; ++tries) {
                const int pick = yard_value_total[a] > 0 ? 1 + (int)(next_random() % (unsigned)yard_value_total[a]) : 1;
                if (code_allowed(a, pick)) code = pick;
            }
            if (code == 0) return -1;
            yard_put(in, a, (double)code);
        }
    }
    return n;
}

/* The members read from the header against what PREFIX_set writes. */
static int check_members(void) {
    row_t in;
    int a;
    int k;
    for (a = 0; a < yard_attributes; ++a) {
        if (yard_numeric[a]) {
            bench_clear(&in);
            if (!bench_set(&in, yard_attribute_name[a], "12.5") || yard_get(&in, a) != 12.5) {
                fprintf(stderr, "device_speed: attribute %s is not the member the bench reads\n", yard_attribute_name[a]);
                return 0;
            }
            continue;
        }
        for (k = 1; k <= yard_value_total[a]; ++k) {
            bench_clear(&in);
            if (!bench_set(&in, yard_attribute_name[a], yard_value_name[yard_value_start[a] + k - 1]) ||
                yard_get(&in, a) != (double)k) {
                fprintf(stderr, "device_speed: value %s of %s is not code %d of the member the bench reads\n",
                        yard_value_name[yard_value_start[a] + k - 1], yard_attribute_name[a], k);
                return 0;
            }
        }
    }
    return 1;
}

/* The three measured, each a call of its own as a program would make it. */
static yard_answer __attribute__((noinline)) by_header(const row_t *in) {
#if YARD_NUMBER
    return bench_predict(in);
#else
    return bench_classify(in);
#endif
}

#if YARD_KNOWN
static yard_answer __attribute__((noinline)) by_known(const row_t *in) {
#if YARD_NUMBER
    return bench_predict_known(in);
#else
    return bench_classify_known(in);
#endif
}
#endif

static yard_answer __attribute__((noinline)) by_yardstick(const row_t *in) {
    return yard_classify(in);
}

typedef yard_answer (*answer_fn)(const row_t *);

static volatile double sink;

static double seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static double time_rows(answer_fn f, const row_t *rows, size_t count) {
    double sum = 0;
    size_t i;
    const double start = seconds();
    for (i = 0; i < count; ++i) sum += (double)f(&rows[i]);
    sink = sum;
    return (seconds() - start) * 1e9 / (double)count;
}

static int compare_doubles(const void *a, const void *b) {
    const double x = *(const double *)a;
    const double y = *(const double *)b;
    return (x > y) - (x < y);
}

static double median(double *values, int count) {
    qsort(values, (size_t)count, sizeof *values, compare_doubles);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

static int same(double a, double b) {
    return a == b || (isnan(a) && isnan(b));
}

int main(int argc, char **argv) {
    const size_t count = argc > 1 ? (size_t)strtoull(argv[1], NULL, 10) : 1000000;
    const int runs = argc > 2 ? atoi(argv[2]) : 5;
    row_t *rows = (row_t *)malloc(count * sizeof *rows);
    int *leaves = (int *)malloc(count * sizeof *leaves);
    double *header_ns = (double *)malloc((size_t)runs * sizeof(double));
    double *known_ns = (double *)malloc((size_t)runs * sizeof(double));
    double *yard_ns = (double *)malloc((size_t)runs * sizeof(double));
    size_t i;
    int r;
    if (rows == NULL || leaves == NULL || header_ns == NULL || known_ns == NULL || yard_ns == NULL || count == 0 || runs < 1) {
        fputs("device_speed: no memory, or no rows or runs\n", stderr);
        return 1;
    }
    if (!check_members()) return 1;
    for (i = 0; i < count; ++i) {
        int tries;
        leaves[i] = -1;
        for (tries = 0; tries < 1000 && leaves[i] < 0; ++tries) {
            memset(&rows[i], 0, sizeof rows[i]);
            leaves[i] = draw_row(&rows[i]);
            /* A row must reach its leaf by either reading of the tests. */
            if (leaves[i] >= 0 && (reach(&rows[i], 1) != leaves[i] || reach(&rows[i], 0) != leaves[i])) leaves[i] = -1;
        }
        if (leaves[i] < 0) {
            fprintf(stderr, "device_speed: no row reaches a leaf after 1000 tries (row %zu)\n", i);
            return 1;
        }
    }
    for (i = 0; i < count; ++i) {
        const yard_answer expected = yard_leaf_answer[leaves[i]];
        const yard_answer header = by_header(&rows[i]);
        const yard_answer yardstick = by_yardstick(&rows[i]);
#if YARD_KNOWN
        const yard_answer known = by_known(&rows[i]);
#else
        const yard_answer known = expected;
#endif
        if (!same(header, expected) || !same(yardstick, expected) || !same(known, expected)) {
            fprintf(stderr, "device_speed: row %zu reaches node %d, whose answer is %.17g; the header gives %.17g, "
                    "the known-values entry point %.17g, the yardstick %.17g\n",
                    i, leaves[i], (double)expected, (double)header, (double)known, (double)yardstick);
            return 1;
        }
    }
    for (r = 0; r < runs; ++r) {
        header_ns[r] = time_rows(by_header, rows, count);
#if YARD_KNOWN
        known_ns[r] = time_rows(by_known, rows, count);
#endif
        yard_ns[r] = time_rows(by_yardstick, rows, count);
    }
    printf("header %.2f known ", median(header_ns, runs));
#if YARD_KNOWN
    printf("%.2f", median(known_ns, runs));
#else
    printf("-");
#endif
    printf(" yardstick %.2f\n", median(yard_ns, runs));
    free(rows);
    free(leaves);
    free(header_ns);
    free(known_ns);
    free(yard_ns);
    return 0;
}
