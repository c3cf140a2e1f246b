/* Classifies every row of a CSV file with a header that quorvane-classifier
 * made, and prints the class of each row, one a line (the number, for a model
 * that predicts one). From the top of the sources, after the build:
 *
 *   build/release/quorvane-classifier -o build/release/weather.h examples/weather.printout
 *   cc -std=c99 -I build/release -o build/release/classify_csv examples/classify_csv.c -lm
 *   build/release/classify_csv examples/weather.csv
 *
 * prints, one line a row of examples/weather.csv:
 *
 *   no
 *   yes
 *   yes
 *   no
 *   yes
 *   no
 *   yes
 *   yes
 *
 * The first line of the file names the attributes as the printout does; a
 * column the header does not know (weather.csv's temperature, which the tree
 * never tests) is left out, with a note on standard error. A field is a value
 * as printed or a number; an empty field or "?" is missing, and so is a value
 * the header does not know, with a warning. A field in double quotes may
 * hold commas and line ends, and "" for a quote; one in single quotes, as
 * the learner's own CSV export writes values with spaces
 * ('critical/other existing credit'), the same, with '' or \' for a quote
 * and \\ for a backslash.
 *
 * For another header, name its prefix: -DCLASSIFIER_NAME=iris includes
 * iris.h and calls iris_set, iris_classify, ...; -DCLASSIFIER_HEADER='"x.h"'
 * includes another file; -DCLASSIFIER_PREDICTS_NUMBER prints NAME_predict's
 * number ("?" for none) where the model predicts a number.
 *
 * Exit status 0 when every row was classified (warnings or not), 1 on a
 * malformed file or a failure to read or write, 2 on a wrong command line.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef CLASSIFIER_NAME
#define CLASSIFIER_NAME weather
#endif
/* CLASSIFIER(set) is weather_set: the header's names, whatever its prefix. */
#define CLASSIFIER_JOIN(prefix, word) prefix##_##word
#define CLASSIFIER_EXPAND(prefix, word) CLASSIFIER_JOIN(prefix, word)
#define CLASSIFIER(word) CLASSIFIER_EXPAND(CLASSIFIER_NAME, word)
#define CLASSIFIER_STRING(text) #text
#define CLASSIFIER_FILE(prefix) CLASSIFIER_STRING(prefix.h)
#ifdef CLASSIFIER_HEADER
#include CLASSIFIER_HEADER
#else
#include CLASSIFIER_FILE(CLASSIFIER_NAME)
#endif

/* One record of the file: its fields one after another in text, each ended
 * by a NUL byte, field i beginning at text + starts[i]. */
struct record {
  char *text;
  size_t size;
  size_t capacity;
  size_t *starts;
  size_t count;
  size_t room;
  long line; /* the line the record begins on */
};

static const char *file_name = "stdin";

static void fail(long line, const char *message) {
  fprintf(stderr, "%s:%ld: error: %s\n", file_name, line, message);
  exit(1);
}

static void *grow(void *memory, size_t *room, size_t size) {
  void *grown;
  *room = *room == 0 ? 64 : *room * 2;
  grown = realloc(memory, *room * size);
  if (grown == NULL) {
    fputs("classify_csv: out of memory\n", stderr);
    exit(1);
  }
  return grown;
}

static void add_byte(struct record *r, char byte) {
  if (r->size == r->capacity) r->text = (char *)grow(r->text, &r->capacity, 1);
  r->text[r->size++] = byte;
}

static void begin_field(struct record *r) {
  if (r->count == r->room) r->starts = (size_t *)grow(r->starts, &r->room, sizeof *r->starts);
  r->starts[r->count++] = r->size;
}

static const char *field(const struct record *r, size_t i) { return r->text + r->starts[i]; }

/* Reads the next record into *r; *line counts the lines read so far.
 * Returns 0 at the end of the file. A CR before a line end is dropped. */
static int read_record(FILE *in, struct record *r, long *line) {
  int c = getc(in);
  if (c == EOF) {
    if (ferror(in)) fail(*line, "cannot read the file");
    return 0;
  }
  r->size = 0;
  r->count = 0;
  r->line = ++*line;
  begin_field(r);
  for (;;) {
    if ((c == '"' || c == '\'') && r->size == r->starts[r->count - 1]) {
      /* A quoted field: up to the quote that no second quote follows. */
      const int quote = c;
      for (;;) {
        c = getc(in);
        if (c == EOF) fail(r->line, "the file ends inside a quoted field");
        if (c == '\n') ++*line;
        if (c == quote && (c = getc(in)) != quote) break;
        if (c == '\\' && quote == '\'') {
          c = getc(in);
          if (c == EOF) fail(r->line, "the file ends inside a quoted field");
          if (c == '\n') ++*line;
        }
        add_byte(r, (char)c);
      }
      if (c == '\r') c = getc(in);
      if (c != ',' && c != '\n' && c != EOF) fail(*line, "text after the closing quote of a field");
    } else {
      while (c != ',' && c != '\n' && c != EOF) {
        add_byte(r, (char)c);
        c = getc(in);
      }
      if (c != ',' && r->size > r->starts[r->count - 1] && r->text[r->size - 1] == '\r') --r->size;
    }
    add_byte(r, '\0');
    if (c != ',') break;
    begin_field(r);
    c = getc(in);
  }
  if (ferror(in)) fail(*line, "cannot read the file");
  return 1;
}

int main(int argc, char **argv) {
  FILE *in = stdin;
  struct record names;
  struct record row;
  struct CLASSIFIER(input) input;
  int *known = NULL;
  size_t known_room = 0;
  long line = 0;
  size_t i;
  int c;

  memset(&names, 0, sizeof names);
  memset(&row, 0, sizeof row);

  if (argc > 2 || (argc == 2 && argv[1][0] == '-' && argv[1][1] != '\0')) {
    fprintf(stderr, "usage: classify_csv [FILE]\n");
    return 2;
  }
  if (argc == 2 && strcmp(argv[1], "-") != 0) {
    file_name = argv[1];
    in = fopen(file_name, "rb");
    if (in == NULL) {
      perror(file_name);
      return 1;
    }
  }
  /* A byte-order mark, as spreadsheets write one, is no part of a name. */
  c = getc(in);
  if (c == 0xEF) {
    if (getc(in) != 0xBB || getc(in) != 0xBF) fail(1, "the file begins with a byte 0xEF of no byte-order mark");
  } else if (c != EOF) {
    ungetc(c, in);
  }
  if (!read_record(in, &names, &line)) fail(1, "no first line naming the attributes");

  /* "?" sets an attribute the header knows missing, and nothing else. */
  CLASSIFIER(clear)(&input);
  while (known_room < names.count) known = (int *)grow(known, &known_room, sizeof *known);
  for (i = 0; i < names.count; ++i) {
    size_t j;
    known[i] = CLASSIFIER(set)(&input, field(&names, i), "?");
    if (!known[i]) {
      fprintf(stderr, "%s:1: note: '%s' is no attribute of the classifier; left out\n", file_name, field(&names, i));
    }
    for (j = 0; j < i; ++j) {
      if (known[i] && strcmp(field(&names, i), field(&names, j)) == 0) {
        fprintf(stderr, "%s:1: error: '%s' is named twice\n", file_name, field(&names, i));
        return 1;
      }
    }
  }

  while (read_record(in, &row, &line)) {
    if (row.count == 1 && row.size == 1) continue; /* an empty line */
    if (row.count != names.count) {
      fprintf(stderr, "%s:%ld: error: fields: %lu in the first line, %lu here\n", file_name, row.line,
              (unsigned long)names.count, (unsigned long)row.count);
      return 1;
    }
    CLASSIFIER(clear)(&input);
    for (i = 0; i < row.count; ++i) {
      const char *value = field(&row, i);
      if (known[i] && value[0] != '\0' && !CLASSIFIER(set)(&input, field(&names, i), value)) {
        fprintf(stderr, "%s:%ld: warning: %s '%s' is unknown to the classifier; taken as missing\n", file_name,
                row.line, field(&names, i), value);
      }
    }
#ifdef CLASSIFIER_PREDICTS_NUMBER
    {
      const double number = CLASSIFIER(predict)(&input);
      if (isnan(number)) {
        puts("?");
      } else {
        printf("%.15g\n", number);
      }
    }
#else
    {
      const int code = CLASSIFIER(classify)(&input);
      puts(code == 0 ? "?" : CLASSIFIER(class_name)(code));
    }
#endif
  }
  if (fflush(stdout) != 0 || ferror(stdout)) fail(line, "cannot write the classes");
  free(known);
  free(names.text);
  free(names.starts);
  free(row.text);
  free(row.starts);
  return 0;
}
