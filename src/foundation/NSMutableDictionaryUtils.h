#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

//! Setters that never leave a key out: a missing value is stored as the empty
//! text, so every parameter a request names is sent. Works on any map with
//! insert(key, value) (QVariantMap, QMap<QString, QString>, QHash...).
class NSMutableDictionaryUtils {
public:
    template <typename Map>
    static void addUnEmptyString(Map& dict, const QString& text, const QString& key)
    {
        dict.insert(key, text.isNull() ? QString(QLatin1String("")) : text);
    }
    //! An image (any value) or, when missing (invalid), the empty text.
    static void addUnEmptyImag(QVariantMap& dict, const QVariant& image, const QString& key)
    {
        dict.insert(key, image.isValid() ? image : QVariant(QString(QLatin1String(""))));
    }
    //! A dictionary, or the empty text when it is missing (null pointer).
    static void addUnEmptyDict(QVariantMap& dict, const QVariantMap* value, const QString& key)
    {
        dict.insert(key, value ? QVariant(*value) : QVariant(QString(QLatin1String(""))));
    }
};
