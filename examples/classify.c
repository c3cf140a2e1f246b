/* Classifies one item with the header quorvane made from tree.txt, after the
 * placeholder definitions were given codes:
 *
 *   quorvane tree.txt item. answer >/dev/null
 *   awk '/^#define .* 0$/ { $3 = ++code } { print }' tree.txtout.h >tree.h
 *   cc -std=c99 -o classify classify.c && ./classify
 */
#include <stdio.h>

struct {
  int size;
  int colour;
  int weight;
} item;
int answer;

#include "tree.h"

int main(void) {
  item.size = small;
  item.colour = blue;
  item.weight = heavy;
  answer = -1; /* out() assigns only on a leaf */
  out();
  puts(answer == yes ? "yes" : answer == no ? "no" : "no answer");
  return 0;
}
