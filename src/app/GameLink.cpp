// Keeps the game library non-empty before the first game folder has sources.
namespace KEZO {
int GameLinkAnchor = 0;
}
