/*
 * Builds media players on Qt Multimedia. QtBackend asks the platform probe before each creation.
 * Each QtPlayer owns a QMediaPlayer that sends sound to a QAudioOutput and frames to a
 * QtVideoView's sink. ControllerBar links a play/pause button and a position slider to that
 * QMediaPlayer in both directions. A forward scan uses Qt's playback rate, while a reverse scan
 * pauses and steps the position back on a timer. Play, Pause, Stop and Scan each end any running
 * scan first, so the rate goes back to 1 and the timer stops.
 */
#include "media/qt_media_backend.h"

#include <QAction>
#include <QAudioOutput>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLayout>
#include <QMediaPlayer>
#include <QMenu>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVideoSink>
#include <stdexcept>

#include "media/qt_video_view.h"
#include "platform/media_probe.h"
#include "services/qt_embedded_views.h"

namespace lf::media {
namespace {

QUrl SourceUrl(const std::string& source) {
  const QString text = QString::fromStdString(source);
  // Text with "://" is taken as a URL. Other text becomes a local-file URL made absolute with
  // QFileInfo, which resolves relative paths against the current directory.
  if (text.contains("://")) return QUrl(text);
  return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

// Play/pause and a position slider for one player.
class ControllerBar : public QWidget {
 public:
  ControllerBar(QMediaPlayer* player, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* button = new QToolButton(this);
    auto* slider = new QSlider(Qt::Horizontal, this);
    layout->addWidget(button);
    layout->addWidget(slider, 1);
    setFixedHeight(28);
    auto showState = [button](QMediaPlayer::PlaybackState state) {
      button->setText(state == QMediaPlayer::PlayingState ? "||" : ">");
    };
    showState(player->playbackState());
    connect(player, &QMediaPlayer::playbackStateChanged, button, showState);
    connect(button, &QToolButton::clicked, player,
            [player] { player->playbackState() == QMediaPlayer::PlayingState ? player->pause() : player->play(); });
    connect(player, &QMediaPlayer::durationChanged, slider,
            [slider](qint64 ms) { slider->setRange(0, static_cast<int>(ms)); });
    connect(player, &QMediaPlayer::positionChanged, slider, [slider](qint64 ms) {
      // While the user drags the handle, position updates are ignored so that the handle does not
      // jump back under the pointer.
      if (!slider->isSliderDown()) slider->setValue(static_cast<int>(ms));
    });
    // sliderMoved fires only for user drags, so seeking follows the handle live.
    connect(slider, &QSlider::sliderMoved, player, [player](int ms) { player->setPosition(ms); });
  }
};

class QtPlayer : public MediaPlayer {
 public:
  QtPlayer(QWidget* picture, QWidget* panel) {
    // The audio output is parented to the QMediaPlayer, so Qt deletes it together with the player.
    audio_ = new QAudioOutput(player_.get());
    player_->setAudioOutput(audio_);
    video_ = new QtVideoView(picture);
    player_->setVideoOutput(video_->Sink());
    // This bar always sits under the picture. When a panel view exists, a second bar goes there
    // and this one is hidden.
    bar_ = new ControllerBar(player_.get(), picture);
    if (picture && picture->layout()) {
      picture->layout()->addWidget(video_.data());
      picture->layout()->addWidget(bar_.data());
    }
    if (panel && panel->layout()) {
      panel->layout()->addWidget(new ControllerBar(player_.get(), panel));
      bar_->hide();  // the panel is the player's controller
    }
    video_->show();
    reverse_.setInterval(100);
    QObject::connect(&reverse_, &QTimer::timeout, [this] { StepBack(); });
    SetContextMenuEnabled(true);
  }
  ~QtPlayer() override {
    reverse_.stop();
    player_->stop();
  }

  void Open(const std::string& source) override { player_->setSource(SourceUrl(source)); }
  void Play() override {
    EndScan();
    player_->play();
  }
  void Pause() override {
    EndScan();
    player_->pause();
  }
  void Stop(bool rewind) override {
    EndScan();
    rewind ? player_->stop() : player_->pause();
  }
  void Scan(double rate) override {
    EndScan();
    if (rate < 0) {
      player_->pause();
      // The step is scaled to the timer interval. For example, rate -2 with 100 ms ticks moves
      // back 200 ms per tick, which is twice normal speed in reverse.
      reverseStep_ = static_cast<qint64>(-rate * reverse_.interval());
      reverse_.start();
    } else {
      player_->setPlaybackRate(rate);
      player_->play();
    }
  }
  int64_t DurationMs() const override { return player_->duration(); }
  int64_t PositionMs() const override { return player_->position(); }
  // Negative positions are clamped to the start.
  void SetPositionMs(int64_t position) override { player_->setPosition(std::max<int64_t>(0, position)); }
  void SetMuted(bool muted) override { audio_->setMuted(muted); }
  void SetFullScreen(bool fullScreen) override {
    if (video_) video_->SetFullScreen(fullScreen);
  }
  void SetControllerVisible(bool visible) override {
    if (bar_) bar_->setVisible(visible);
  }
  void SetContextMenuEnabled(bool enabled) override {
    if (!video_) return;
    // The old connection is dropped first, so enabling twice does not open the menu twice per
    // click.
    QObject::disconnect(menuConnection_);
    // Prevent, not "none": the movie's own menu must not show through either.
    video_->setContextMenuPolicy(enabled ? Qt::CustomContextMenu : Qt::PreventContextMenu);
    if (enabled) {
      menuConnection_ = QObject::connect(video_.data(), &QWidget::customContextMenuRequested,
                                         [this](const QPoint& at) { ShowMenu(at); });
    }
  }
  void SetKeepAspect(bool keep) override {
    if (video_) video_->SetAspectRatioMode(keep ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
  }
  std::optional<services::Size> NaturalSize() const override {
    // With no sink, or no frame yet, the size is invalid and nothing is reported.
    const QSize size = player_->videoSink() ? player_->videoSink()->videoSize() : QSize();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    return services::Size{size.width(), size.height()};
  }

 private:
  void EndScan() {
    reverse_.stop();
    if (player_->playbackRate() != 1.0) player_->setPlaybackRate(1.0);
  }
  void StepBack() {
    const qint64 position = std::max<qint64>(0, player_->position() - reverseStep_);
    player_->setPosition(position);
    // The reverse scan ends at the start, and the player stays paused there.
    if (position == 0) reverse_.stop();
  }
  void ShowMenu(const QPoint& at) {
    QMenu menu;
    menu.addAction("Play", [this] { Play(); });
    menu.addAction("Pause", [this] { Pause(); });
    menu.addAction("Stop", [this] { Stop(true); });
    QAction* mute = menu.addAction("Mute", [this] { audio_->setMuted(!audio_->isMuted()); });
    mute->setCheckable(true);
    mute->setChecked(audio_->isMuted());
    // exec blocks until the menu closes, so the chosen action runs before ShowMenu returns.
    menu.exec(video_->mapToGlobal(at));
  }

  // Declared first, so it is destroyed after every other member. The audio output it parents goes
  // with it.
  std::unique_ptr<QMediaPlayer> player_ = std::make_unique<QMediaPlayer>();
  QAudioOutput* audio_ = nullptr;
  // The widgets belong to their Qt parents, and QPointer reads null once a parent deletes them,
  // which the setters check.
  QPointer<QtVideoView> video_;
  QPointer<QWidget> bar_;
  QTimer reverse_;
  qint64 reverseStep_ = 0;
  QMetaObject::Connection menuConnection_;
};

class QtBackend : public MediaBackend {
 public:
  explicit QtBackend(services::QtEmbeddedViews& views) : views_(views) {}
  bool Installed() override { return platform::PrepareMediaBackend(); }
  std::unique_ptr<MediaPlayer> Create(services::ViewId picture, std::optional<services::ViewId> panel) override {
    // Qt Multimedia ends the process when it has no backend: ask before touching it.
    if (!platform::PrepareMediaBackend()) throw std::runtime_error("Class not registered");
    // With no panel, the player gets a null panel container and keeps its controller under the
    // picture.
    return std::make_unique<QtPlayer>(views_.Container(picture), panel ? views_.Container(*panel) : nullptr);
  }

 private:
  services::QtEmbeddedViews& views_;
};

}  // namespace

std::unique_ptr<MediaBackend> MakeQtMediaBackend(services::QtEmbeddedViews& views) {
  return std::make_unique<QtBackend>(views);
}

}  // namespace lf::media
