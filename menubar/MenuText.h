#pragma once

#include <QString>

// Qt takes a single "&" in a menu entry's or a button's text as the mark of its keyboard mnemonic, so texts such
// as "Capture & Annotate" have each "&" doubled to show as written.
namespace MenuText {

QString escaped(const QString &text);

}
