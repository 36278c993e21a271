// What the stage needs from subsystems built above it: the input object's
// mapping, message layers and the movie player. Each is a small interface so
// the stage can be built and tested before (and without) them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "graphics/display_object.h"
#include "graphics/surface.h"
#include "text/text_layer.h"

namespace velmora {

class CInput;

// Receives the inverse of the screen mapping: client pixel = offset + game
// point / scale.
class IStageInput {
public:
    virtual ~IStageInput() = default;
    virtual void SetScale(float scale) = 0;
    virtual void SetOffset(float x, float y) = 0;
};

// Forwards to the process-wide input object.
class CStageInput : public IStageInput {
public:
    explicit CStageInput(CInput& input) : m_input(input) {}
    void SetScale(float scale) override;
    void SetOffset(float x, float y) override;

private:
    CInput& m_input;
};

// Makes a message layer on the renderer's factories (tests give their own).
using MessageLayerFactory =
    std::function<std::shared_ptr<CTextLayer>(ILayerFactory& layers, ISurfaceFactory& surfaces)>;

class CMixer;

// Full-window movie playback (the video subsystem), on the main thread.
class IMoviePlayer {
public:
    virtual ~IMoviePlayer() = default;
    // Where sound tracks go from the next movie on; null: movies are silent.
    // The mixer must outlive the player.
    virtual void SetMixer(CMixer* mixer) {}
    // Starts a movie file of the game folder, closing any open one. True
    // when it cannot play; it is then not open.
    virtual bool Play(const std::string& file) = 0;
    virtual void Close() = 0;
    // While a movie is open it owns the window and frames are not drawn.
    virtual bool IsOpen() const = 0;
    // The window changed size or mode.
    virtual void Reposition() = 0;
    // Once per frame: takes up what the decoder posted (pictures, the end,
    // errors); a movie that has ended closes here.
    virtual void Update() = 0;
    // Draws the movie's picture over the window in place of the stage's
    // frame.
    virtual void Render() = 0;
};

}  // namespace velmora
