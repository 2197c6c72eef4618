#pragma once
// One labelled row of an editor's form: the caption at the leading edge and the content at its
// natural size at the trailing edge, so rows line up however wide the form is.
#include <QWidget>

class QLabel;

class LabeledRow : public QWidget {
    Q_OBJECT
public:
    LabeledRow(const QString& label, QWidget* content, QWidget* parent = nullptr);

    QLabel* caption() const { return caption_; }
    QWidget* content() const { return content_; }
    void setLabel(const QString& label);

private:
    QLabel* caption_;
    QWidget* content_;
};
