/* Classifies a few days with the header quorvane-classifier made from
 * weather.printout:
 *
 *   quorvane-classifier -o build/weather.h examples/weather.printout
 *   cc -std=c99 -I build -o build/classify_printout examples/classify_printout.c -lm
 *   build/classify_printout
 *
 * prints, one line a day:
 *
 *   sunny, humidity 70: yes
 *   sunny, humidity 90: no
 *   rainy, windy: no
 *   humid and windy, outlook unknown: no
 *   nothing known: yes (yes 0.64, no 0.36)
 */
#include <stdio.h>

#include "weather.h"

int main(void) {
  struct weather_input day;

  /* Members can be set directly, with the value codes of the header ... */
  weather_clear(&day);
  day.a1_outlook = weather_outlook_sunny_7;
  day.a3_humidity = 70;
  printf("sunny, humidity 70: %s\n", weather_class_name(weather_classify(&day)));

  /* ... or from text, as the printout spells names and values. */
  weather_set(&day, "humidity", "90");
  printf("sunny, humidity 90: %s\n", weather_class_name(weather_classify(&day)));

  weather_clear(&day);
  weather_set(&day, "outlook", "rainy");
  weather_set(&day, "windy", "TRUE");
  printf("rainy, windy: %s\n", weather_class_name(weather_classify(&day)));

  /* A missing value (never set, "?", or a value the tree does not know)
   * sends the day down every branch, weighted by the training data. */
  weather_clear(&day);
  weather_set(&day, "humidity", "80");
  weather_set(&day, "windy", "TRUE");
  if (weather_set(&day, "outlook", "foggy") == 0) {
    printf("humid and windy, outlook unknown: %s\n", weather_class_name(weather_classify(&day)));
  }

  /* What each class gets, as the learner gives it: here 9/14 and 5/14. */
  weather_clear(&day);
  {
    double probability[weather_class_count];
    weather_distribution(&day, probability);
    printf("nothing known: %s (yes %.2f, no %.2f)\n", weather_class_name(weather_classify(&day)),
           probability[weather_class_yes_7 - 1], probability[weather_class_no_7 - 1]);
  }
  return weather_classify(&day) == weather_class_yes_7 ? 0 : 1;
}
