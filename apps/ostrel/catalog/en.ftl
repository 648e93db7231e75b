app_title = Ostrel
