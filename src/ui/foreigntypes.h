#pragma once

#include "diary.h"
#include "friendssession.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

// Types of the lower libraries that the screens name in QML.
struct DiaryForeign {
    Q_GADGET
    QML_FOREIGN(Diary)
    QML_NAMED_ELEMENT(Diary)
    QML_UNCREATABLE("The app builds the one store")
};

struct FriendsSessionForeign {
    Q_GADGET
    QML_FOREIGN(FriendsSession)
    QML_NAMED_ELEMENT(FriendsSession)
    QML_UNCREATABLE("The app builds the one friends session")
};
