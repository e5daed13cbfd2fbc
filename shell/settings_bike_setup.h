// Copying the setup records of the menus into the bike floor's record of setup values.
#pragma once

// Copies the values of the setup sliders and the assist choices into bike_setup_settings, which bike_apply_setup
// pushes into a bike. Called after anything changed them: the configuration or a setup file read, a menu edit,
// the console; the frame loop also calls it once a frame before the ticks.
void settings_push_bike_setup();
