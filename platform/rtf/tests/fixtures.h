#pragma once

#include <QTextCharFormat>

#include <functional>
#include <vector>

class QTextCursor;

struct FeatureCase
{
    const char *name;
    std::function<void(QTextCursor &)> build;
};

// One small document per feature: text and code pages, character and paragraph formats, lists,
// tables with merged and nested cells, protection, a picture, nothing at all.
const std::vector<FeatureCase> &featureCases();

QTextCharFormat fmt(const std::function<void(QTextCharFormat &)> &set);
