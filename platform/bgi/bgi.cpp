// ---- BGI operations, forwarded to the installed graphics layer ----
#include "platform/bgi/bgi.h"

namespace {
GraphicsLayer* graphics = nullptr;
}

void use_graphics_layer(GraphicsLayer* layer)
{
    graphics = layer;
}

int install_user_driver(std::string_view name)
{
    return graphics != nullptr ? graphics->install_user_driver(name) : gr_error;
}

void init_graph(int& driver, int& mode, std::string_view path)
{
    if (graphics != nullptr)
        graphics->init_graph(driver, mode, path);
    else
        driver = gr_not_detected;
}

int graph_result()
{
    return graphics != nullptr ? graphics->graph_result() : gr_no_init_graph;
}

void set_text_style(int font, int direction, int char_size)
{
    if (graphics != nullptr)
        graphics->set_text_style(font, direction, char_size);
}

void set_colour(int colour)
{
    if (graphics != nullptr)
        graphics->set_colour(colour);
}

void out_text_xy(int x, int y, std::string_view text)
{
    if (graphics != nullptr)
        graphics->out_text_xy(x, y, text);
}
