#pragma once

#include <QList>
#include <QStringView>

// The pieces of `text` between runs of Unicode white space (line breaks, non-breaking and
// other Unicode spaces included); empty pieces are dropped.
QList<QStringView> words(QStringView text);
