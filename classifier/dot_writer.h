#ifndef QUORVANE_CLASSIFIER_DOT_WRITER_H
#define QUORVANE_CLASSIFIER_DOT_WRITER_H

#include <string>
#include <string_view>

#include "printout/model.h"

namespace quorvane::classifier {

/// The model as a Graphviz graph (DOT), titled `title`. Each tree is drawn
/// from its root down: a node that tests is an ellipse naming the attribute
/// its branches test, each branch is labelled with its test (`<= 2.5`,
/// `= sunny`, `!= sunny`, `in {a, b}`, `is missing`), and a leaf is a box
/// with its class, its weight and its distribution, filled with its class's
/// colour (or its number, or `LM k` joined to a box with that linear model).
/// A model of classes gets a legend: one box a class, in class-code order,
/// with the same colours. An ensemble's members are clusters, with each
/// one's weight where they vote. Node k of member m is named `mMnK`, linear
/// model k of member m `mMlmK`, class k of the legend `classK` (all from 0,
/// classes from 1), so that a drawing can be styled or searched. Every text
/// from the model or the title is escaped: it shows as it is, valid UTF-8
/// kept, control bytes and bytes of no UTF-8 character as `\xHH`, and
/// nothing in it can end a string or add to the graph.
std::string writeDot(const printout::Model& model, std::string_view title);

}  // namespace quorvane::classifier

#endif
