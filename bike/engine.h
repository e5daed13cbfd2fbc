// The drivetrain: engine torque curves, clutch, the elastic drive to the rear wheel, automatic shifting and brakes.
#pragma once

struct bike_record;

float bike_engine_rpm(const bike_record* bike);
// Engine torque at the current speed and throttle, blended between the closed and open curves.
float bike_engine_torque(const bike_record* bike);
// The three drivetrain steps of a tick, in this order.
void bike_auto_shift(bike_record* bike);
void bike_drivetrain_step(bike_record* bike);
void bike_brakes(bike_record* bike);
