// A message layer whose text may hold links: the characters printed between
// `link` and `/link` light up under the pointer and run the link's action
// when clicked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "text/text_layer.h"

namespace velmora {

class CLinkableTextLayer : public CTextLayer {
public:
    class CLinkableOneChar : public COneChar {
    public:
        bool clicked = false;
        bool hovered = false;
        int highlightTween = 0;

        bool TakePictureChange() override { return TakeCharChange() || !IsExactly<CLinkableOneChar>(*this); }
    };

    class COneLink {
    public:
        std::vector<std::shared_ptr<CLinkableOneChar>> chars;
        std::function<void()> action;
        bool lit = false;
    };

    using CTextLayer::CTextLayer;
    CLinkableTextLayer(const CLinkableTextLayer& other);
    ~CLinkableTextLayer() override;

    std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override;
    void ProcessInput(const CMatrix2D& matrix, float alpha) override;
    // Links light up through their characters' own properties.
    bool TakePictureChange() override { return TakeTextChange() || !IsExactly<CLinkableTextLayer>(*this); }

    uint8_t GetLinkEnable() const { return m_linkEnable; }
    void SetLinkEnable(uint8_t enable) { m_linkEnable = enable; }
    // Characters added from now on belong to a link with this action (an
    // open link is ended first).
    void StartLink(std::function<void()> action);
    void EndLink();
    void EnableLinks() override;
    void DisableLinks() override;
    const std::vector<std::shared_ptr<COneLink>>& GetLinks() const { return m_links; }

    int AddBlock(std::shared_ptr<COneBlock> block) override;
    using CTextLayer::ClearPage;
    void ClearPage(const std::list<CTweenInfo>& definitions) override;
    void Layout() override;

protected:
    std::shared_ptr<COneChar> CreateChar(int code, bool ruby) override;

private:
    void InstallHandlers(const std::shared_ptr<CLinkableOneChar>& c);
    void ResetChar(CLinkableOneChar& c);

    uint8_t m_linkEnable = 1;
    std::vector<std::shared_ptr<COneLink>> m_links;
    bool m_linkOpen = false;
};

}  // namespace velmora
