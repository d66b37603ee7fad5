#pragma once
// The console's test control, "LumenforgeTest.Control": a plain QObject with properties and methods
// of each kind that late binding converts, so that the console reaches them through the same
// meta-object binding as the player's widgets. Only the console has it; the player never does.
#include <QObject>
#include <QString>
#include <QVariant>

#include "activex/headless_controls.h"

namespace lf::cli {

class TestControl : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Caption MEMBER caption_)
  Q_PROPERTY(int Count MEMBER count_)
  Q_PROPERTY(bool Checked MEMBER checked_)
  Q_PROPERTY(double Ratio MEMBER ratio_)
  Q_PROPERTY(QVariant Tag MEMBER tag_)
  Q_PROPERTY(int Rings READ Rings)

 public:
  using QObject::QObject;
  int Rings() const { return rings_; }

  // The two parameters in the order the method received them.
  Q_INVOKABLE QString Pair(const QString& first, const QString& second) const { return first + "|" + second; }
  // What a parameter arrived as: "string", "integer", "boolean" or "empty".
  Q_INVOKABLE QString TypeOf(const QVariant& value) const;
  Q_INVOKABLE int Add(int a, int b) const { return a + b; }
  Q_INVOKABLE QString Join(const QString& a1, const QString& a2, const QString& a3, const QString& a4,
                           const QString& a5, const QString& a6, const QString& a7, const QString& a8,
                           const QString& a9, const QString& a10) const {
    return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10;
  }
  Q_INVOKABLE void Ring() { ++rings_; }
  Q_INVOKABLE QVariant Nothing() const { return {}; }

 private:
  QString caption_;
  int count_ = 0;
  bool checked_ = false;
  double ratio_ = 0.5;
  QVariant tag_;
  int rings_ = 0;
};

// The control as a class of the console's allow-list, with the verbs Edit, Open and Ring.
activex::HeadlessExtraClass ConsoleTestControlClass();

}  // namespace lf::cli
