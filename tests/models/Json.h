#pragma once
// Parses JSON text the way the server client hands replies to the models.

#include <QJsonDocument>
#include <QVariant>
#include <gtest/gtest.h>

#include <gtest/gtest.h>

#include <gtest/gtest.h>

#include <gtest/gtest.h>

inline QVariant json(const char* text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.toVariant();
}
