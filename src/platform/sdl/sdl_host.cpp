// placeholder until the SDL host lands
